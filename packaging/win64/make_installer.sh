#!/usr/bin/env bash
# Makes the Windows installer from a built Windows tree:
#
#   packaging/win64/make_installer.sh WIN64_BUILD OUT_DIR
#
# Stages the app, the renderer, the VST3 bundle, the CLAP plugin, the factory presets and the licences
# of everything inside the programs (ours, the fonts', and those of the libraries and
# runtime linked in), then runs makensis. Prints the installer's path.
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt"; exit 1; }
artefacts="$build/Velour_artefacts"
stage="$build/installer-stage"

rm -rf "$stage"
mkdir -p "$stage/presets" "$stage/licences" "$stage/clap" "$out"
cp "$artefacts/Release/Standalone/Velour.exe" "$build/tools/velour-render.exe" "$stage/"
cp -r "$artefacts/Release/VST3/Velour.vst3" "$stage/"
cp "$artefacts/Release/CLAP/Velour.clap" "$stage/clap/"
cp "$artefacts/presets/VST3/"*.vstpreset "$stage/presets/"

cp "$root/vtk/ui/fonts/LICENSE-RobotoCondensed.txt" "$stage/licences/Roboto-Condensed.txt"
cp "$root/plugin/assets/Graph35pix-LICENSE.txt" "$stage/licences/Graph35pix.txt"
for package in "$build"/deps/work/*/; do
    [ -f "$package/debian/copyright" ] && cp "$package/debian/copyright" "$stage/licences/$(basename "$package").txt"
done
for package in gcc-mingw-w64-base mingw-w64-common libz-mingw-w64; do
    [ -f "/usr/share/doc/$package/copyright" ] && cp "/usr/share/doc/$package/copyright" "$stage/licences/$package.txt"
done

# The one list of what is installed, read by the install and the uninstall sections
# alike: the uninstaller removes these files by name and no other.
destination_of()   # destination_of STAGE_PATH: the folder it is installed into
{
    local folder
    folder=$(dirname "$1")
    case "$folder" in
        .) echo '$INSTDIR' ;;
        ./licences) echo '$INSTDIR\licences' ;;
        ./presets) echo '${PRESET_DIR}' ;;
        ./clap) echo '${CLAP_DIR}' ;;
        ./Velour.vst3) echo '${VST3_DIR}' ;;
        ./Velour.vst3/*) folder=${folder#./Velour.vst3/}; echo "\${VST3_DIR}\\${folder//\//\\}" ;;
        *) echo "make_installer.sh: no place for $1" >&2; return 1 ;;
    esac
}
nsis_text() { local text="${1//\$/\$\$}"; echo "${text//\//\\}"; }   # $ doubled, / as \
files="$build/installer-files.nsh"
{
    echo '!macro VELOUR_FILES ACTION'
    (cd "$stage" && find . -type f | LC_ALL=C sort) | while IFS= read -r path; do
        destination=$(destination_of "$path")
        echo "    !insertmacro \${ACTION} \"$destination\" \"$(nsis_text "${path#./}")\" \"$(nsis_text "$(basename "$path")")\""
    done
    echo '!macroend'
    echo '!macro VELOUR_FOLDERS ACTION'
    (cd "$stage" && find ./Velour.vst3 -mindepth 1 -type d | awk '{ print length($0) "\t" $0 }' | LC_ALL=C sort -rn | cut -f2-) \
        | while IFS= read -r folder; do
            echo "    !insertmacro \${ACTION} \"\${VST3_DIR}\\$(nsis_text "${folder#./Velour.vst3/}")\""
        done
    printf '    !insertmacro ${ACTION} "%s"\n' '${VST3_DIR}' '${PRESET_DIR}' '$INSTDIR\licences' '$INSTDIR'
    echo '!macroend'
} >"$files"

setup="$out/Velour-$version-win64-setup.exe"
size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$files" -DOUTFILE="$setup" -DSIZE_KB="$size_kb" \
    "$root/packaging/win64/velour.nsi" >&2
echo "$setup"
