#!/usr/bin/env bash
# The Debian packages as a user meets them: lintian, the desktop entry, the
# AppStream data and the manual pages checked; installed with apt-get; the
# renderer run from the PATH, the LV2 plugin found by lv2ls without LV2_PATH, the
# VST3 plugin loaded from /usr/lib/vst3, the CLAP plugin from /usr/lib/clap, the
# application's window opened; then
# removed, leaving nothing behind. Needs root (or sudo) for apt-get.
#
# usage: package_test.sh DIST_DIR BUILD_DIR
set -u
dist=$(realpath "$1")
build=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
root=$(dirname "$(dirname "$here")")
sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo

work=$(mktemp -d)
app_pid=""
xvfb_pid=""
cleanup()
{
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    dpkg-query -W velour >/dev/null 2>&1 && $sudo apt-get -o DPkg::Lock::Timeout=600 purge -y -qq velour velour-lv2 velour-vst3 velour-clap >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
source "$root/tests/support/checks.sh"

debs=("$dist"/velour_*.deb "$dist"/velour-lv2_*.deb "$dist"/velour-vst3_*.deb "$dist"/velour-clap_*.deb)
for deb in "${debs[@]}"; do [ -f "$deb" ] || die "no package $deb"; done

# --- lintian: no errors; the warnings are printed for the record.
lintian --tag-display-limit 0 "${debs[@]}" >"$work/lintian.txt" 2>&1
sed 's/^/   /' "$work/lintian.txt"
check "lintian reports no errors" bash -c "! grep -q '^E:' '$work/lintian.txt'"

# --- What the packages hold, unpacked.
unpacked="$work/unpacked"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
desktop=$(ls "$unpacked"/usr/share/applications/*.desktop)
metainfo=$(ls "$unpacked"/usr/share/metainfo/*.metainfo.xml)
app_id=$(basename "$desktop" .desktop)
check "desktop entry is valid" desktop-file-validate "$desktop"
check "AppStream data is valid" appstreamcli validate --no-net --pedantic "$metainfo"
check "AppStream ID, desktop ID and icon agree" bash -c "grep -q '<id>$app_id</id>' '$metainfo' && grep -q '^Icon=$app_id\$' '$desktop'"
for size in 48 128 256; do
    check "icon at ${size}x${size}" bash -c "file '$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png' | grep -q '$size x $size'"
done
for page in velour velour-render; do
    man_file="$unpacked/usr/share/man/man1/$page.1.gz"
    check "manual page $page(1) formats without warnings" \
        bash -c "zcat '$man_file' | groff -man -z -ww 2>&1 | { ! grep -q .; }"
done
check "the fonts' licences are installed" bash -c "ls '$unpacked'/usr/share/doc/velour/LICENSE-RobotoCondensed.txt* '$unpacked'/usr/share/doc/velour/Graph35pix-LICENSE.txt* >/dev/null"
check "the LV2 bundle is in /usr/lib/lv2" test -f "$unpacked/usr/lib/lv2/Velour.lv2/manifest.ttl"
check "the VST3 bundle is in /usr/lib/vst3" test -d "$unpacked/usr/lib/vst3/Velour.vst3/Contents/x86_64-linux"
check "the CLAP plugin is /usr/lib/clap/Velour.clap" test -f "$unpacked/usr/lib/clap/Velour.clap"
check "the VST3 presets are in the system preset folder" \
    bash -c "ls '$unpacked'/usr/share/vst3/presets/Velour/Velour/*.vstpreset >/dev/null"
# The package is built in the tests' tree: what it ships must carry the update site,
# and not the tests' way of replacing it.
shipped_programs=("$unpacked"/usr/bin/velour "$unpacked"/usr/lib/lv2/Velour.lv2/*.so \
    "$unpacked"/usr/lib/vst3/Velour.vst3/Contents/x86_64-linux/*.so "$unpacked"/usr/lib/clap/Velour.clap)
check "the shipped programs name the update site and take no test address" \
    bash -c 'for f in "$@"; do grep -q "https://velour.example" "$f" && ! grep -q VELOUR_TEST_SITE_BASE "$f" || exit 1; done' \
    _ "${shipped_programs[@]}"

# --- Installed.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${debs[@]}" >"$work/install.txt" 2>&1 \
    || { cat "$work/install.txt"; die "apt-get install"; }
dpkg -L velour velour-lv2 velour-vst3 velour-clap | sort -u >"$work/files.txt"

sox -n -r 48000 -c 2 -b 16 "$work/tone.wav" synth 0.5 sine 440 2>/dev/null
check "velour-render runs from the PATH" bash -c "cd '$work' && velour-render tone.wav out.wav --preset 'Drum Pump' && test -s out.wav"
check "lv2ls lists the plugin without LV2_PATH" bash -c "env -u LV2_PATH lv2ls | grep -qx 'https://velour.example/plugins/velour'"
check "the VST3 host test loads /usr/lib/vst3/Velour.vst3" \
    "$build/tests/velour_vst3_host_test" /usr/lib/vst3/Velour.vst3 "$root/tests/fixtures/state" \
    /usr/share/vst3/presets/Velour/Velour --gtest_filter='-*UpdateServerStalls*' --gtest_brief=1
check "the CLAP host test loads /usr/lib/clap/Velour.clap" "$root/tests/support/with_xvfb.sh" \
    "$build/tests/velour_clap_host_test" /usr/lib/clap/Velour.clap "$root/tests/fixtures/state" --gtest_brief=1

# The installed application opens its window, with a private HOME and a display of its own.
export HOME="$work/home"; mkdir -p "$HOME"
export ALSA_CONFIG_PATH="$work/alsa.conf"
echo 'pcm.!default { type null hint { show on description "Discards all samples" } }' >"$ALSA_CONFIG_PATH"
export JACK_DEFAULT_SERVER="velour-package-$$"
source "$root/tests/support/xvfb.sh"
start_xvfb || echo "note: Xvfb did not answer"
velour >"$work/app.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Velour$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
done
check "the installed velour opens its window" test -n "$window"
kill -TERM "$app_pid"; wait "$app_pid"; status=$?; app_pid=""
check "and quits cleanly on SIGTERM" test "$status" -eq 0

# --- Removed: nothing of it is left, and nothing of the user's is taken: a preset
# saved beside the factory ones, a file put into the plugin's folder and another
# CLAP plugin beside Velour's stay.
user_preset="/usr/share/vst3/presets/Velour/Velour/My Sound.vstpreset"
user_file="/usr/lib/lv2/Velour.lv2/my notes.txt"
user_clap="/usr/lib/clap/Other.clap"
echo "another plugin" | $sudo tee "$user_clap" >/dev/null
printf 'VST3 a preset of my own' >"$work/my-sound.vstpreset"
$sudo cp "$work/my-sound.vstpreset" "$user_preset"
echo "settings I like" | $sudo tee "$user_file" >/dev/null
$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq velour velour-lv2 velour-vst3 velour-clap \
    >/dev/null 2>&1
left=$(while read -r path; do [ -f "$path" ] && echo "$path"; done <"$work/files.txt")
check "apt-get purge takes every file away" test -z "$left"
[ -n "$left" ] && echo "$left" | head
check "and leaves the user's preset and files as they were" \
    bash -c 'cmp -s "$1" "$2" && grep -qx "settings I like" "$3" && grep -qx "another plugin" "$4"' _ \
    "$work/my-sound.vstpreset" "$user_preset" "$user_file" "$user_clap"
check "no Velour folder is left in the plugin paths but the one holding the user's file" \
    bash -c "! test -e /usr/lib/vst3/Velour.vst3 && ! test -e /usr/lib/clap/Velour.clap && test \"\$(ls -A /usr/lib/lv2/Velour.lv2)\" = 'my notes.txt'"
$sudo rm -f "$user_preset" "$user_file" "$user_clap"
$sudo rmdir /usr/lib/clap 2>/dev/null
$sudo rmdir "$(dirname "$user_preset")" "$(dirname "$(dirname "$user_preset")")" "$(dirname "$user_file")" 2>/dev/null

summary
