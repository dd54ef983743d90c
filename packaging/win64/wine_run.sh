#!/usr/bin/env bash
# Runs a Windows program of the build under wine64 in a Wine prefix and HOME of
# the build tree's own (Wine writes into both), never the user's ~/.wine:
#
#   packaging/win64/wine_run.sh PROGRAM.exe [ARGS...]
#
# VELOUR_WINE_ROOT chooses the folder (default: build-win64/wine next to this
# checkout); a test run sets its own.
root="${VELOUR_WINE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)/build-win64/wine}"
mkdir -p "$root/home"
export WINEPREFIX="$root/prefix" HOME="$root/home" WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts, no menu entries or file associations for the host desktop.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
exec /usr/lib/wine/wine64 "$@"
