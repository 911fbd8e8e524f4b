#!/usr/bin/env bash
# Files dragged onto the window from outside, as a file manager drags them
# (XDND, through tolvik_x_probe), on a desktop session:
#   desktop-drop.sh TOLVIK PROBE
# A text that is not Intel HEX is refused as it is dropped, with a message
# and nothing loaded, whether or not a file was loaded before; a HEX file
# opens at once, without a message. The window takes a dropped file as a
# copy even when the source offers to move it: it only reads the file, and
# a source told "moved" deletes its own. During a run no drop is taken.
set -euo pipefail
# shellcheck source=tests/app/desktop-lib.sh
. "$(cd "$(dirname "$0")" && pwd)/desktop-lib.sh"
desktop_begin "$0" "$@"

notes="$work/notes.txt"
echo "shopping: bread, milk" >"$notes"
hex="$work/real.hex"
printf ':04000000FE2F0000CF\n:00000001FF\n' >"$hex"

# Drags FILE (offered for ACTION) onto the main window in the background;
# what the window answered goes to $work/drag.
drag() {
    "$probe" drag "$1" "$(xdotool getwindowname "$main")" "$2" >"$work/drag" 2>&1 &
    dragger=$!
}
# The drag ended with the window's answers given: taken and finished as a
# copy, the file's name read.
drag_done() {
    wait "$dragger" || fail "the drag of $1 did not end: $(cat "$work/drag")"
    grep -qx "taken copy" "$work/drag" || fail "$1 was not taken as a copy: $(cat "$work/drag")"
    grep -qx "finished copy" "$work/drag" ||
        fail "the drop of $1 did not finish as a copy: $(cat "$work/drag")"
    grep -q "read [1-9][0-9]* times" "$work/drag" ||
        fail "the window never read the dropped file's name"
}
# The window's title names the file loaded; with none, the program's name.
title_is() {
    [ "$(xdotool getwindowname "$main")" = "$1" ] ||
        fail "$2: the title is '$(xdotool getwindowname "$main")', not '$1'"
}

start_tolvik --backend sim

# The text, with nothing loaded: a message at the drop, nothing loaded.
drag "$notes" copy
dismiss_box "dropping notes.txt showed no message"
drag_done notes.txt
title_is "TOLVIK  V3" "after notes.txt"

# The HEX file, offered to be moved: opened as a copy, no message, and the
# file is still there.
drag "$hex" move
drag_done real.hex
title_is "TOLVIK - $hex" "after real.hex"
# The window finishes a drop once it has opened the file: a message would
# be up by now.
if xdotool search --all --onlyvisible --pid "$pid" --name "^TOLVIK$" >/dev/null 2>&1; then
    fail "dropping a HEX file showed a message"
fi
[ -f "$hex" ] || fail "the dropped HEX file is gone"

# The text over the loaded file: refused, and what was loaded is let go.
drag "$notes" copy
dismiss_box "dropping notes.txt over a loaded file showed no message"
drag_done notes.txt
title_is "TOLVIK  V3" "after notes.txt over real.hex"

# During a run the window takes no file: the drag is refused and what the
# run reads stays loaded. Esc then stops the run.
long="$work/long.hex"
words 4000 >"$long"
drag "$long" copy
drag_done long.hex
type_into "$main" ctrl+p || fail "the main window never took the focus"
sleep 1
drag "$notes" copy
wait "$dragger" || fail "the drag during a run did not end: $(cat "$work/drag")"
grep -qx refused "$work/drag" || fail "the window took a file during a run: $(cat "$work/drag")"
title_is "TOLVIK - $long" "after a drop during the run"
type_into "$main" Escape || fail "the main window never took the focus"
dismiss_box "Esc did not stop the run with a message"

kill -TERM "$pid"
wait_exit 50 || fail "the program did not end on SIGTERM"
echo "desktop drop check passed"
