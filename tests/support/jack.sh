# A JACK server of the test's own, for the scripts that play through JACK. Sourced after
# checks.sh; the caller sets JACK_DEFAULT_SERVER (a name no other test uses) first.
#   start_jack_dummy LOG   a dummy server at 48 kHz / 256 frames, waited for until it
#                          answers; its process id in `jackd_pid` for the caller's
#                          cleanup. Fails, with the log's tail, if it never answers.
jackd_pid=""
jack_answers() { timeout 10 jack_lsp >/dev/null 2>&1; }

start_jack_dummy()   # start_jack_dummy LOG
{
    jackd --no-realtime -d dummy -r 48000 -p 256 >"$1" 2>&1 &
    jackd_pid=$!
    wait_until jack_answers || { echo "--- jackd output"; tail -5 "$1"; return 1; }
}
