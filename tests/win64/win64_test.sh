#!/usr/bin/env bash
# The Windows build under Wine, in a Wine prefix, HOME and X display of this run's
# own, with one wineserver kept up for the whole run and every test program started
# directly (a Wine start costs far less then):
#   - what the artefacts are: PE32+ x86-64, nothing imported but Windows' own DLLs,
#     the plugin DLL exporting its entry points only;
#   - the maths functions' result bits against the Linux build's; the JUCE-free
#     tests, the processor and editor tests, the update check (one
#     process per test: the check runs once per process), and the VST3 host test on
#     the built bundle (the stalled-update unload and the XML hang cases included),
#     and the CLAP host test on the built Velour.clap;
#   - velour-render.exe: the renderer's own end-to-end checks, and the stock renders
#     byte for byte equal to the Linux renderer's;
#   - the app: its panel drawn (a screenshot held against the panel photograph),
#     its settings saved when it is quit from the close button, at log-off, and
#     by Ctrl+C in the console that started it; a preset saved and loaded again
#     through the Presets keys and Windows' own file dialogs;
#   - the installer (the release one, as it ships): a silent install, the installed
#     renderer and bundle at work, a silent uninstall that leaves nothing of Velour's
#     behind and everything of the user's in place.
#
# usage: win64_test.sh WIN64_BUILD LINUX_BUILD INSTALLER
set -u
win=$(realpath "$1")
linux=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/support/checks.sh"
[ -f "$3" ] || die "no installer at '$3'"
installer=$(realpath "$3")
source "$root/tests/win64/win64_lib.sh"
mkdir -p "$win/test-artefacts"
VELOUR_ARTEFACTS=$(winpath "$win/test-artefacts")   # the editor tests' snapshots
export VELOUR_ARTEFACTS

app="$win/Velour_artefacts/Release/Standalone/Velour.exe"
bundle_dll="$win/Velour_artefacts/Release/VST3/Velour.vst3/Contents/x86_64-win/Velour.vst3"
clap_dll="$win/Velour_artefacts/Release/CLAP/Velour.clap"
render="$win/tools/velour-render.exe"

# --- The artefacts.
for artefact in "$app" "$bundle_dll" "$clap_dll" "$render"; do
    check "$(basename "$artefact") is PE32+ x86-64" bash -c "file -b '$artefact' | grep -q '^PE32+ executable.*x86-64'"
    check "$(basename "$artefact") imports only Windows' own DLLs" only_system_dlls "$artefact"
done
exports=$(x86_64-w64-mingw32-objdump -p "$bundle_dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
    | tail -n +2 | grep -o '\] .*' | cut -c3- | sort | paste -sd ' ')
check "the plugin DLL exports its entry points only (it exports: $exports)" \
    test "$exports" = "ExitDll GetPluginFactory InitDll"
clap_exports=$(x86_64-w64-mingw32-objdump -p "$clap_dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
    | tail -n +2 | grep -o '\] .*' | cut -c3- | sort | paste -sd ' ')
check "Velour.clap exports clap_entry only (it exports: $clap_exports)" test "$clap_exports" = "clap_entry"

# --- Test programs. The maths functions are checked against MPFR on Linux; here
# their result bits are held against the Linux build's over 70 million arguments
# each, in the float and lane forms.
# Side by side: they share nothing but the wineserver.
linux_digest
started "the maths functions give the Linux build's bits" maths_digests_equal
started "velour_dsp_tests" run "$win/tests/core/velour_dsp_tests.exe" --gtest_brief=1
# The chain's wide build (AVX2), where this processor has it, the same way.
if grep -qw avx2 /proc/cpuinfo; then
    started "the wide build's maths functions give the Linux baseline build's bits" maths_digests_equal maths-digest-avx2.exe
    started "velour_dsp_tests_avx2" run "$win/tests/core/velour_dsp_tests_avx2.exe" --gtest_brief=1
fi
started "vtk_update_tests" run "$win/tests/core/vtk_update_tests.exe" --gtest_brief=1
started "velour_plugin_tests" run "$win/tests/velour_plugin_tests.exe" --gtest_brief=1
started "velour_update_check_tests, one process per test" each_test_alone "$win/tests/velour_update_check_tests.exe"
started "the VST3 host test on the built bundle" run "$win/tests/velour_vst3_host_test.exe" \
    "$(winpath "$bundle_dll")" "$(winpath "$root/tests/fixtures/state")" \
    "$(winpath "$win/Velour_artefacts/presets/VST3")" --gtest_brief=1
started "the CLAP host test on the built Velour.clap" run "$win/tests/velour_clap_host_test.exe" \
    "$(winpath "$clap_dll")" "$(winpath "$root/tests/fixtures/state")" --gtest_brief=1
finished

# --- The renderer.
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$root/packaging/win64/wine_run.sh" "$render" >"$work/velour-render"
chmod +x "$work/velour-render"
# Its stock renders are held to the Linux renderer's below, and the chain tests above
# ran both builds under Wine: the renderer's own comparison of the builds is not run again.
check "velour-render.exe passes the renderer's end-to-end checks" quiet \
    env RENDER_TEST_BUILDS_COMPARED_ELSEWHERE=1 "$root/tests/render/render_test.sh" "$work/velour-render" "$work/render-test"
check "velour-render.exe renders the stock set as the Linux renderer does, byte for byte" \
    stock_renders_equal "$linux/tools/velour-render" "$work/velour-render"
check "velour-render.exe reads and writes paths outside the code page" non_ascii_paths "$work/velour-render"

# --- The app.
check "the app draws its panel" app_draws_its_panel
for way in close endsession; do
    check "the app saves its settings when quit by '$way'" app_saves_on "$way"
done
# Wine 8 delivers Ctrl+C to a console's programs but refuses Ctrl+Break, so only the
# first is tried here; the app's handler takes both the same way.
check "the app saves its settings and quits on Ctrl+C in the console that started it" app_saves_on_console ctrl-c
check "the app saves a preset and loads it again through Windows' file dialogs" app_saves_and_loads_a_preset

# --- The installer.
installer_round_trip "$installer"

summary
