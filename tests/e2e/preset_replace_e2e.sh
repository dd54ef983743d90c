#!/usr/bin/env bash
# Save Preset never replaces a preset unasked: the real app on Xvfb, its own save
# dialog driven by the keyboard. Every way of typing an existing preset's name
# ("Bass", "Bass?", "Bass.", " Bass", "Bass.VSTPRESET"...) asks before the file
# is replaced, and "Cancel" leaves it byte for byte; a linked preset keeps its
# link, a read-only one is refused and left as it is.
# Every process started here is stopped here, by process id.
set -u
app="$1"
helper="$2"
artefacts="$3"
mkdir -p "$artefacts"

source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/dialogs_lib.sh"
user_presets="$HOME/.vst3/presets/Velour/Velour"
question="Replace Preset"

save_as()   # save_as TYPED: the save dialog, the name typed and confirmed
{
    open_dialog ctrl+s "Save Preset" && answer_file_dialog "Save Preset" "$1"
}

same_bytes() { cmp -s "$1" "$2"; }
differs() { ! cmp -s "$1" "$2"; }
no_question_within_a_second() { ! wait_until_for 10 window_shown "$question"; }
wait_until_for()   # wait_until_for TENTHS COMMAND...
{
    local tenths="$1" _
    shift
    for _ in $(seq "$tenths"); do "$@" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
notice_logged() { grep -qF "$1" "$work/app.log"; }

write_jack_settings
start_services
start_app
wait_until painted

# A new name saves without a question.
check "a new name saves unasked" save_as "Bass"
check "the preset is written" wait_until test -f "$user_presets/Bass.vstpreset"
check "and nothing was asked" no_question_within_a_second
cp "$user_presets/Bass.vstpreset" "$work/bass-before.vstpreset"

# The state changes (a cutoff far from the default), so that a replaced file shows.
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
click_until $((X + 70)) $((Y + 10)) window_shown menu && xdotool key Down Down Return   # "Clean Low-Pass"

for typed in "Bass" "Bass.vstpreset" "Bass?" "Bass." " Bass" "Bass.VSTPRESET" "Bass: "; do
    save_as "$typed" || { check "the save dialog takes \"$typed\"" false; continue; }
    check "\"$typed\" asks before replacing Bass.vstpreset" answer_question "$question" Escape
    check "and Cancel leaves it byte for byte" same_bytes "$user_presets/Bass.vstpreset" "$work/bass-before.vstpreset"
done
check "no other file was written" [ "$(ls "$user_presets")" = "Bass.vstpreset" ]

save_as "Bass?"
check "Replace replaces it" answer_question "$question" Return
check "with the current state" wait_until differs "$user_presets/Bass.vstpreset" "$work/bass-before.vstpreset"

# A link to a preset kept elsewhere: asked about, the link stays, its file is replaced.
mkdir -p "$work/shared"
cp "$work/bass-before.vstpreset" "$work/shared/Lead.vstpreset"
ln -s "$work/shared/Lead.vstpreset" "$user_presets/Lead.vstpreset"
save_as "Lead"
check "a linked preset asks too" answer_question "$question" Return
check "the link is still a link" test -L "$user_presets/Lead.vstpreset"
check "and the file it names is replaced" wait_until same_bytes "$work/shared/Lead.vstpreset" "$user_presets/Bass.vstpreset"

# A read-only preset: refused with its reason, left as it is.
cp "$work/bass-before.vstpreset" "$user_presets/Locked.vstpreset"
chmod 0444 "$user_presets/Locked.vstpreset"
save_as "Locked"
check "a read-only preset is refused with its reason" \
    wait_until notice_logged 'Could not save "Locked.vstpreset": the preset there is read-only'
check "unasked" no_question_within_a_second
check "and left byte for byte" same_bytes "$user_presets/Locked.vstpreset" "$work/bass-before.vstpreset"
check "and still read-only" [ "$(stat -c %a "$user_presets/Locked.vstpreset")" = 444 ]
screenshot preset-replace-refused.png
quit_app

summary
