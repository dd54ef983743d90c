# Qtractor in a world of its own, for the host tests. Sourced first, after the script
# has read its arguments: runs the script again with a private /dev/shm (JACK's registry),
# makes the scratch folder `work`, sources checks.sh (a failure shows Qtractor's log) and
# stops everything and removes `work` on exit.
#   qtractor_world STUB         a private HOME in $work/home, a JACK dummy server of its
#                               own (48 kHz, 256 frames) and an X server of its own
#   start_qtractor [ARGS...]    Qtractor with the ALSA sequencer stand-in STUB preloaded
#                               (libalsa_seq_stub.so), its engine's JACK ports waited for;
#                               its process id in qtractor_pid, its output in $work/qtractor.log
#   stop_qtractor               Qtractor stopped by process id
#   stop_qtractor_world         everything started here stopped, Qtractor first
# Qtractor will not start its engine without an ALSA sequencer, which these machines
# lack: the stand-in's calls all succeed and no event ever comes. Its audio goes
# through JACK alone.
private_folders=(/dev/shm)
source "$(dirname "${BASH_SOURCE[0]}")/private_folders.sh"
work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/jack.sh"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
trap 'stop_qtractor_world; rm -rf "$work"' EXIT
show_failure_logs() { tail -20 "$work/qtractor.log"; }

qtractor_pid=""
qtractor_xvfb_pid=""

qtractor_world()   # qtractor_world STUB
{
    qtractor_stub="$1"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export JACK_DEFAULT_SERVER="velour-qtractor-$$" JACK_NO_AUDIO_RESERVATION=1
    start_jack_dummy "$work/jackd.log" || return 1
    start_xvfb "$work/xvfb.log" || return 1
    qtractor_xvfb_pid="$xvfb_pid"
}

qtractor_has_engine() { timeout 10 jack_lsp 2>/dev/null | grep -q '^Qtractor:Master/out_1$'; }

start_qtractor()   # start_qtractor [ARGS...]
{
    LD_PRELOAD="$qtractor_stub${LD_PRELOAD:+:$LD_PRELOAD}" qtractor "$@" >>"$work/qtractor.log" 2>&1 &
    qtractor_pid=$!
    local _
    for _ in $(seq 300); do
        qtractor_has_engine && return 0
        kill -0 "$qtractor_pid" 2>/dev/null || { tail -20 "$work/qtractor.log"; return 1; }
        sleep 0.1
    done
    tail -20 "$work/qtractor.log"
    return 1
}

stop_qtractor()
{
    [ -n "$qtractor_pid" ] || return 0
    kill "$qtractor_pid" 2>/dev/null
    local _
    for _ in $(seq 100); do kill -0 "$qtractor_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$qtractor_pid" 2>/dev/null
    wait "$qtractor_pid" 2>/dev/null
    qtractor_pid=""
}

stop_qtractor_world()
{
    # Qtractor first: a JACK server stopped while a client is attached waits for it and
    # then leaves without deregistering.
    stop_qtractor
    [ -n "$jackd_pid" ] && { kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null; }
    [ -n "$qtractor_xvfb_pid" ] && { kill "$qtractor_xvfb_pid" 2>/dev/null; wait "$qtractor_xvfb_pid" 2>/dev/null; }
    jackd_pid="" qtractor_xvfb_pid=""
}
