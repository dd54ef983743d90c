#!/usr/bin/env bash
# Makes the Windows installer from a built Windows tree:
#
#   packaging/win64/make_installer.sh WIN64_BUILD OUT_DIR
#
# Stages the app, the renderer, the VST3 bundle, the factory presets and the licences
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
mkdir -p "$stage/presets" "$stage/licences" "$out"
cp "$artefacts/Release/Standalone/Velour.exe" "$build/tools/velour-render.exe" "$stage/"
cp -r "$artefacts/Release/VST3/Velour.vst3" "$stage/"
cp "$artefacts/presets/VST3/"*.vstpreset "$stage/presets/"

cp "$root/vtk/ui/fonts/LICENSE-RobotoCondensed.txt" "$stage/licences/Roboto-Condensed.txt"
cp "$root/plugin/assets/Graph35pix-LICENSE.txt" "$stage/licences/Graph35pix.txt"
for package in "$build"/deps/work/*/; do
    [ -f "$package/debian/copyright" ] && cp "$package/debian/copyright" "$stage/licences/$(basename "$package").txt"
done
for package in gcc-mingw-w64-base mingw-w64-common libz-mingw-w64; do
    [ -f "/usr/share/doc/$package/copyright" ] && cp "/usr/share/doc/$package/copyright" "$stage/licences/$package.txt"
done

setup="$out/Velour-$version-win64-setup.exe"
size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" -DSIZE_KB="$size_kb" \
    "$root/packaging/win64/velour.nsi" >&2
echo "$setup"
