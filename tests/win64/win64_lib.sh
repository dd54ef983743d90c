# The world of the Windows tests and the checks they are made of; sourced by
# win64_test.sh after it has set `win`, `linux` and `root` and sourced checks.sh. Everything started here is
# stopped on exit: the X display by process id, the wineserver through its own -k.

work=$(mktemp -d)
export VELOUR_WINE_ROOT="$work/wine"          # wine_run.sh: prefix and HOME in here
export WINEPREFIX="$VELOUR_WINE_ROOT/prefix"
export WINEDEBUG=-all
# No sound device: the app must come up with its notice, as on a machine without one.
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv,wineoss.drv=d"
wineserver=/usr/lib/wine/wineserver
xvfb_pid=""
app_pid=""

cleanup()
{
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    "$wineserver" -k 2>/dev/null && "$wineserver" -w 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

run()   # run PROGRAM.exe ARGS...: a Windows program of the build, in this run's prefix
{
    "$root/packaging/win64/wine_run.sh" "$@"
}

winpath()   # winpath PATH: the same file as a Windows program names it (Wine's Z: drive)
{
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

# A display nobody holds, and a wineserver for the whole run (the first start makes
# the prefix).
source "$root/tests/support/xvfb.sh"
start_xvfb "$work/xvfb.log" || echo "note: Xvfb did not answer"
mkdir -p "$VELOUR_WINE_ROOT"
"$wineserver" -p
run wineboot.exe --init >/dev/null 2>&1
drive_c="$WINEPREFIX/drive_c"
appdata=$(ls -d "$drive_c"/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -1)

only_system_dlls()   # only_system_dlls PE: every DLL it imports is one of Windows' own
{
    local dll missing=""
    for dll in $(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'); do
        ls "$drive_c/windows/system32/" | grep -qix "$dll" || missing="$missing $dll"
    done
    [ -z "$missing" ] || { echo "  not a Windows DLL:$missing"; return 1; }
}

# The Linux baseline build's digest, once: both Windows builds are held to it.
linux_digest()
{
    "$linux/tools/maths/maths-digest" >"$work/digest-linux.txt" || rm -f "$work/digest-linux.txt"
}

maths_digests_equal()   # maths_digests_equal [WINDOWS_DIGEST_PROGRAM]: the baseline build's by default
{
    local program="${1:-maths-digest.exe}"
    [ -s "$work/digest-linux.txt" ] || { echo "  no Linux digest"; return 1; }
    run "$win/tools/maths/$program" | tr -d '\r' >"$work/digest-$program.txt" \
        && diff "$work/digest-linux.txt" "$work/digest-$program.txt"
}

# The update check runs once per process, so each test gets a process of its own;
# four at a time (they wait on their server's clock, not on a core).
each_test_alone()   # each_test_alone TESTS.exe
{
    local program="$1" suite="" line
    : >"$work/tests.txt"
    while IFS= read -r line; do
        line=${line%%#*}
        line=${line%"${line##*[![:space:]]}"}
        case "$line" in
            "") ;;
            " "*) echo "$suite${line#"${line%%[![:space:]]*}"}" >>"$work/tests.txt" ;;
            *) suite="$line" ;;
        esac
    done < <(run "$program" --gtest_list_tests | tr -d '\r')
    [ -s "$work/tests.txt" ] || { echo "  no tests listed"; return 1; }
    export -f run
    export root
    xargs -P 4 -I{} bash -c 'log="$2/one-${1//\//_}.txt"; run "$0" --gtest_filter="$1" --gtest_brief=1 >"$log" 2>&1 \
        || { echo "  failed: $1"; tail -20 "$log"; exit 1; }' "$program" {} "$work" <"$work/tests.txt"
}

stock_renders_equal()   # stock_renders_equal LINUX_RENDER WINDOWS_RENDER
{
    differing=0
    count_difference() { cmp -s "$2" "$3" || { echo "  differs: $1"; differing=$((differing + 1)); }; }
    mkdir -p "$work/stock" && cd "$work/stock" || return 1
    source "$root/tests/render/stock_renders.sh"
    render_stock_pairs count_difference "$1" -- "$2"
    cd "$work" || return 1
    [ "$differing" -eq 0 ]
}

non_ascii_paths()   # non_ascii_paths RENDER: names in Greek, Cyrillic and CJK, in and out
{
    local folder="$work/Ünïcödé Ελληνικά кириллица 音"
    mkdir -p "$folder/out" && cd "$folder" || return 1
    sox -n -r 48000 -c 2 -b 16 "тон 音.wav" synth 0.3 sine 440 gain -6 2>/dev/null
    "$1" "тон 音.wav" "Ausgabe ß.wav" --preset "Drum Pump" && [ -s "Ausgabe ß.wav" ] \
        && "$1" "тон 音.wav" --out-dir out && [ -s "out/тон 音.wav" ] \
        && "$1" "nicht da ö.wav" x.wav 2>"$work/err.txt"; local status=$?
    cd "$work" || return 1
    [ "$status" -eq 1 ] && grep -q "cannot open 'nicht da ö.wav': no such file" "$work/err.txt" \
        || { echo "  exit $status: $(cat "$work/err.txt")"; return 1; }
}

settings_file()
{
    echo "$appdata/Velour/Velour.settings"
}

start_app()
{
    # Not through a shell function: the process id must be the app's own.
    "$root/packaging/win64/wine_run.sh" "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 300); do
        [ -n "$(xdotool search --onlyvisible --name '^Velour$' 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    echo "  the app showed no window"
    return 1
}

stop_app()
{
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

# The panel photograph, scaled to the panel's place in the window, against what is
# on the screen there: the knobs, texts and lamps drawn over it differ a little, a
# window that draws nothing or something else differs a lot.
panel_distance()   # panel_distance: prints the RMSE of the app's panel against the photograph
{
    local window X Y WIDTH HEIGHT SCREEN
    window=$(xdotool search --onlyvisible --name '^Velour$' | head -1)
    [ -n "$window" ] || { echo 1; return; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The editor is the window's last rows, 736 x 337 at the default size.
    import -window root "$work/app.png"
    convert "$work/app.png" -crop "736x337+$X+$((Y + HEIGHT - 337))" +repage "$work/panel.png"
    [ -f "$work/photo.png" ] || convert "$root/plugin/assets/base.jpg" -resize '736x337!' "$work/photo.png"
    compare -metric RMSE "$work/panel.png" "$work/photo.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}

# Waits until the app's panel is on the screen: Wine's first paints take from a
# fraction of a second to many seconds on a loaded machine, so the limit (60 s) is
# far above any of them.
wait_for_panel()
{
    local distance=1
    for _ in $(seq 120); do
        distance=$(panel_distance)
        python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 0.08 else 1)" "$distance" && break
        sleep 0.5
    done
    echo "$distance"
}

app_draws_its_panel()
{
    start_app || return 1
    local distance
    distance=$(wait_for_panel)
    mkdir -p "$win/test-artefacts" && cp "$work/app.png" "$win/test-artefacts/win64-app.png"
    stop_app
    echo "  panel against the photograph: RMSE $distance"
    python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 0.08 else 1)" "$distance"
}

app_saves_on()   # app_saves_on close|endsession
{
    rm -rf "$appdata/Velour"
    start_app || return 1
    wait_for_panel >/dev/null   # up and running
    quiet run "$win/tests/velour_quit_helper.exe" "$1" || { stop_app; return 1; }
    wait "$app_pid" 2>/dev/null
    app_pid=""
    grep -q '<VALUE name="filterState"' "$(settings_file)" 2>/dev/null \
        || { echo "  no saved state in $(settings_file)"; return 1; }
}

write_app_state()   # write_app_state ID=VALUE...: the app's settings hold only this state
{
    local state
    state=$("$linux/tests/velour_e2e_helper" state "$@") || return 1
    mkdir -p "$appdata/Velour"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n' \
        "$state" >"$(settings_file)"
}

saved_cutoff()   # saved_cutoff: the cutoff in the state the app saved
{
    local state
    state=$(python3 -c "
import sys, xml.etree.ElementTree as ET
for v in ET.parse(sys.argv[1]).getroot().findall('VALUE'):
    if v.get('name') == 'filterState': print(v.get('val'))" "$(settings_file)") || return 1
    "$linux/tests/velour_e2e_helper" read-state "$state" cutoff
}

# Presses the keys in the app until the dialog of that title shows, types the text
# into its file name box and confirms.
answer_dialog()   # answer_dialog KEYS TITLE TEXT
{
    local window X Y WIDTH HEIGHT SCREEN shown="" _ __
    window=$(xdotool search --onlyvisible --name '^Velour$' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    for _ in 1 2 3 4 5; do
        xdotool key "$1"
        for __ in $(seq 30); do
            shown=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -1)
            [ -n "$shown" ] && break 2
            sleep 0.1
        done
    done
    [ -n "$shown" ] || { echo "  $1 showed no '$2' dialog"; return 1; }
    # Without a window manager the keyboard goes to the window under the pointer:
    # a click in Wine's "File name" box (along the bottom, right of its label),
    # then its text replaced.
    sleep 1   # the dialog fills its folder view
    eval "$(xdotool getwindowgeometry --shell "$shown")"
    xdotool mousemove $((X + WIDTH * 56 / 100)) $((Y + HEIGHT - 40)) click 1
    sleep 0.3
    xdotool key End shift+Home
    xdotool type --delay 30 "$3"
    xdotool key Return
    for _ in $(seq 100); do
        [ -z "$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    echo "  the '$2' dialog stayed open"
    return 1
}

# The Presets menu with Windows' own file dialogs: Ctrl+S saves the running state in
# Documents\VST3 Presets\Velour\Velour; an app started with another state opens it
# with Ctrl+O and saves that preset's state when it is closed.
app_saves_and_loads_a_preset()
{
    local documents presets preset cutoff
    documents=$(ls -d "$drive_c"/users/*/Documents 2>/dev/null | grep -v /Public/ | head -1)
    [ -n "$documents" ] || { echo "  no Documents folder in the prefix"; return 1; }
    presets="$documents/VST3 Presets/Velour/Velour"
    preset="$presets/Wine Sound.vstpreset"
    rm -rf "$presets"

    write_app_state cutoff=700 || return 1
    start_app || return 1
    wait_for_panel >/dev/null
    answer_dialog ctrl+s "Save Preset" "Wine Sound" || { stop_app; return 1; }
    wait_until grep -qa 'id="cutoff" value="700.0"' "$preset" \
        || { echo "  no preset of the app's state at $preset"; ls -la "$presets" 2>&1 | sed 's/^/  /'; stop_app; return 1; }
    stop_app
    mkdir -p "$win/test-artefacts" && cp "$preset" "$win/test-artefacts/win64-preset.vstpreset"

    write_app_state cutoff=300 || return 1
    start_app || return 1
    wait_for_panel >/dev/null
    answer_dialog ctrl+o "Load Preset" "$(winpath "$preset")" || { stop_app; return 1; }
    sleep 0.5
    quiet run "$win/tests/velour_quit_helper.exe" close || { stop_app; return 1; }
    wait "$app_pid" 2>/dev/null
    app_pid=""
    cutoff=$(saved_cutoff)
    [ "$cutoff" = "700.0" ] || { echo "  the app saved a cutoff of '$cutoff', not the preset's 700"; return 1; }
}

# The helper runs in a console window of its own (start /wait): the console a test
# program gets under Wine by itself has no window and refuses control events.
app_saves_on_console()   # app_saves_on_console ctrl-c|ctrl-break: pressed in the console that started it
{
    rm -rf "$appdata/Velour"
    quiet run start.exe /wait "$(winpath "$win/tests/velour_quit_helper.exe")" "$1" "$(winpath "$app")" || return 1
    grep -q '<VALUE name="filterState"' "$(settings_file)" 2>/dev/null \
        || { echo "  no saved state in $(settings_file)"; return 1; }
}

# What lies under C: outside Windows' own folder and the temporary files.
drive_c_files()
{
    (cd "$drive_c" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print | LC_ALL=C sort)
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velour'
uninstall_entry_present() { run reg.exe query "$uninstall_key" /v UninstallString 2>/dev/null | grep -q 'Uninstall.exe'; }
uninstall_entry_gone() { ! run reg.exe query "$uninstall_key" >/dev/null 2>&1; }

installed_render_matches()
{
    (cd "$work/stock" && run 'C:\Program Files\Velour\velour-render.exe' stereo48.wav installed.wav --preset "Drum Pump" \
        && "$work/velour-render" stereo48.wav built.wav --preset "Drum Pump" && cmp -s installed.wav built.wav)
}

installer_round_trip()   # installer_round_trip SETUP.exe
{
    local program_files="$drive_c/Program Files/Velour"
    local installed_dll='C:\Program Files\Common Files\VST3\Velour.vst3\Contents\x86_64-win\Velour.vst3'
    local presets='C:\ProgramData\VST3 Presets\Velour\Velour'

    drive_c_files >"$work/before-install.txt"
    check "the installer installs silently" quiet run "$1" /S
    check "the app and the renderer are under Program Files\\Velour" \
        test -f "$program_files/Velour.exe" -a -f "$program_files/velour-render.exe"
    check "a Start-menu entry" test -f "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velour.lnk"
    check "the VST3 bundle in Common Files\\VST3" \
        test -f "$drive_c/Program Files/Common Files/VST3/Velour.vst3/Contents/x86_64-win/Velour.vst3"
    check "the CLAP plugin in Common Files\\CLAP" test -f "$drive_c/Program Files/Common Files/CLAP/Velour.clap"
    check "the factory presets in the VST3 preset folder" \
        test "$(ls "$drive_c/ProgramData/VST3 Presets/Velour/Velour/" | grep -c '\.vstpreset$')" -ge 8
    check "an uninstaller listed in Add/Remove Programs" uninstall_entry_present
    check "the installed velour-render.exe renders as the built one does" installed_render_matches
    # The update-stall case needs a test build's site setting; the installed bundle is the release one.
    check "the VST3 host test passes on the installed bundle" quiet run "$win/tests/velour_vst3_host_test.exe" \
        "$installed_dll" "$(winpath "$root/tests/fixtures/state")" "$presets" --gtest_filter='-*UpdateServerStalls*' \
        --gtest_brief=1
    check "the CLAP host test passes on the installed plugin" quiet run "$win/tests/velour_clap_host_test.exe" \
        'C:\Program Files\Common Files\CLAP\Velour.clap' "$(winpath "$root/tests/fixtures/state")" --gtest_brief=1

    # A person's own preset beside the factory ones, a file of theirs in the program's
    # folder and another maker's CLAP plugin: the uninstaller must leave them, and the
    # folders that hold them.
    local user_preset="$drive_c/ProgramData/VST3 Presets/Velour/Velour/My Sound.vstpreset"
    local user_file="$program_files/my notes.txt"
    local user_clap="$drive_c/Program Files/Common Files/CLAP/Other.clap"
    printf 'VST3 a preset of my own' >"$work/my-sound.vstpreset"
    cp "$work/my-sound.vstpreset" "$user_preset"
    echo "settings I like" >"$user_file"
    echo "another plugin" >"$user_clap"
    { cat "$work/before-install.txt"
      for path in "$user_preset" "$user_file" "$user_clap"; do
          path="./${path#"$drive_c"/}"
          while [ "$path" != . ]; do echo "$path"; path=$(dirname "$path"); done
      done; } | LC_ALL=C sort -u >"$work/expected-after-uninstall.txt"

    # The uninstaller runs a copy of itself from the temporary folder and returns at
    # once; its last step removes the Add/Remove Programs entry.
    check "the uninstaller runs silently" quiet run 'C:\Program Files\Velour\Uninstall.exe' /S
    for _ in $(seq 120); do
        [ ! -e "$program_files/Uninstall.exe" ] && uninstall_entry_gone && break
        sleep 0.5
    done
    drive_c_files >"$work/after-uninstall.txt"
    check "uninstalling leaves nothing of Velour's and everything of the user's" \
        diff "$work/expected-after-uninstall.txt" "$work/after-uninstall.txt"
    check "the user's preset and files are unchanged" \
        bash -c 'cmp -s "$1" "$2" && grep -qx "settings I like" "$3" && grep -qx "another plugin" "$4"' _ \
        "$work/my-sound.vstpreset" "$user_preset" "$user_file" "$user_clap"
    check "nor its Add/Remove Programs entry" uninstall_entry_gone
    rm -f "$user_preset" "$user_file" "$user_clap"
}
