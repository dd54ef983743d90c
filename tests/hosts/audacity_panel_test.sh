#!/usr/bin/env bash
# Velour's panel in Audacity 3.2.4's effect dialog, where suil can find its wrappers:
# Audacity blanks SUIL_MODULE_DIR at start-up, and a preloaded stand-in for setenv
# leaves that one setting out (tests/support/keep_suil_module_dir.c). The scripted
# Audacity run of audacity_test.sh then opens the dialog, which must hold Velour's
# front panel (compared with the panel's artwork) under Audacity's own buttons.
# This is the one step between Audacity's X11 UI support and Velour's panel; with
# Audacity as Debian ships it, the same dialog shows Audacity's generic controls.
#
# usage: audacity_panel_test.sh BUNDLE_DIR VELOUR_RENDER PRELOAD ARTEFACTS
set -u
bundle="$1"
render="$2"
preload=$(realpath "$3")
artefacts=$(realpath -m "$4")
here=$(cd "$(dirname "$0")" && pwd)
artwork="$here/../../plugin/assets/base.jpg"
work=$(mktemp -d)
source "$here/../support/checks.sh"
trap 'rm -rf "$work"' EXIT

scripted_run() { LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" "$here/audacity_test.sh" "$bundle" "$render" "$artefacts" >"$work/run.log" 2>&1; }
check "Audacity's scripted run passes with suil's modules found" scripted_run || sed 's/^/  /' "$work/run.log"

dialog="$artefacts/audacity-velour-dialog.png"
read -r width height < <(identify -format '%w %h\n' "$dialog" 2>/dev/null)
echo "the dialog: ${width:-?} x ${height:-?}"
# The panel starts at 80 % of its design size (736 x 337), below Audacity's buttons.
distance=$(compare -metric RMSE \( "$dialog" -gravity South -crop 736x337+0+0 +repage \) \
    \( "$artwork" -resize '736x337!' \) null: 2>&1 | sed 's/.*(\(.*\))/\1/')
echo "the dialog's panel from its artwork: $distance"
check "the dialog is as wide as the panel" [ "${width:-0}" = 736 ]
check "the dialog shows Velour's panel" above 0.06 "${distance:-1}"
summary
