# The app's file dialogs and questions, driven by keyboard and mouse on a display with
# no window manager (the keyboard goes to the window under the pointer). Sourced after
# e2e_lib.sh.

not_shown() { ! window_shown "$1"; }

# The upper two thirds of the dialog (its folder box and file list, not the name box
# with its blinking caret) into a picture. Uses answer_file_dialog's dialog and size.
dialog_top()   # dialog_top NAME
{
    import -window "$dialog" -crop "${WIDTH}x$((HEIGHT * 2 / 3))+0+0" +repage "$work/$1.png" 2>/dev/null
}
dialog_moved_or_closed()   # dialog_moved_or_closed TITLE
{
    not_shown "$1" && return 0
    dialog_top dialog-after && ! cmp -s <(convert "$work/dialog-before.png" rgb:-) <(convert "$work/dialog-after.png" rgb:-)
}

# Types a path into the framework's file dialog of that title and confirms it.
answer_file_dialog()   # answer_file_dialog TITLE PATH
{
    wait_until window_shown "$1" || return 1
    local dialog X Y WIDTH HEIGHT SCREEN
    dialog=$(xdotool search --onlyvisible --name "^$1\$" | head -1)
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    # The file name box runs along the bottom, above the buttons.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 64)) click 1
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 10 "$2"
    # A name is taken at the first Return. A path first takes the dialog to its
    # folder, with the name in the box (the folder box and the list are drawn anew),
    # and the second Return then opens it.
    case "$2" in
        */*)
            dialog_top dialog-before
            xdotool key Return
            wait_until dialog_moved_or_closed "$1"
            window_shown "$1" && xdotool key Return
            ;;
        *) xdotool key Return ;;
    esac
    wait_until not_shown "$1"
}

# Presses the key until the dialog shows. The pointer goes to the panel first;
# a press while the dialog is on its way does nothing.
open_dialog()   # open_dialog KEYS TITLE
{
    local _ __ X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    for _ in $(seq 5); do
        xdotool key "$1"
        for __ in $(seq 20); do window_shown "$2" && return 0; sleep 0.1; done
    done
    return 1
}

# Answers the question window of that title with a key (Return: its first button,
# Escape: its last) and waits for it to close.
answer_question()   # answer_question TITLE KEY
{
    wait_until window_shown "$1" || return 1
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name "^$1\$" | head -1)")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 20))
    xdotool key "$2"
    wait_until not_shown "$1"
}
