#!/usr/bin/env bash
# Runs a command on an X server of its own and returns its status:
#   with_xvfb.sh COMMAND [ARGUMENTS...]
# xvfb-run -a picks its display by looking for free lock files, which two tests
# started together can both find free.
set -u
source "$(dirname "$0")/xvfb.sh"
start_xvfb || { echo "FAIL: Xvfb did not start"; exit 1; }
"$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
