#!/usr/bin/env bash
# Qtractor starts its audio engine on a machine without an ALSA sequencer once the
# stand-in is preloaded: its master bus shows on the private JACK server.
#
# usage: qtractor_engine_test.sh ALSA_SEQ_STUB
set -u
stub="$1"
source "$(dirname "$0")/../support/qtractor.sh"

qtractor_world "$stub" || die "no JACK server or X server"
check "Qtractor's engine registers its master bus on JACK" start_qtractor
summary
