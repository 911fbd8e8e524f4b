#!/usr/bin/env bash
# What a user does to a run under way on a desktop session, and a file that
# changed on disk:
#   desktop-controls.sh TOLVIK PROBE
# Esc stops a run and leaves the window; the Run menu opens during a run,
# Esc closes it without stopping the run and its Stop stops it; closing the
# window during a run asks first and then says what the chip holds; a file
# overwritten on disk after it was opened is what Ctrl+P programs. Skipped
# (77) where Xvfb, openbox or xdotool is missing. Every wait is bounded.
set -euo pipefail
# shellcheck source=tests/app/desktop-lib.sh
. "$(cd "$(dirname "$0")" && pwd)/desktop-lib.sh"
desktop_begin "$0" "$@"
long="$work/long.hex"
words 4000 >"$long"

# Esc during a run: it stops at the next word and says how far it got,
# and the window stays until it is closed.
start_run "$long" --backend sim
sleep 1
type_into "$main" Escape || fail "the main window never took the focus"
"$probe" wait "TOLVIK" || fail "Esc did not stop the run with a message"
kill -0 "$pid" 2>/dev/null || fail "Esc ended the program"
dismiss_and_end

# The menus during a run: the Run menu opens under the mouse, Esc closes it
# and the run goes on; its Stop (S&top) stops the run, which says how far
# it got.
# A key given before the menu is up would reach the window instead, where
# Esc stops the run: each waits for the menu (a window titled as the
# program is named) to be shown, or gone.
start_run "$long" --backend sim
sleep 1
open_run_menu() {
    # "&Run" is the menu bar's second item, a little right of "&File".
    click_in "$main" 45 12 || fail "the main window never took the focus"
    menu="$(window_titled tolvik)" || fail "a click on Run did not open the menu"
}
open_run_menu
type_into "$main" Escape || fail "the main window lost the focus to the menu"
window_gone "$menu" || fail "Esc did not close the Run menu"
sleep 1
if xdotool search --all --onlyvisible --pid "$pid" --name "^TOLVIK$" >/dev/null 2>&1; then
    fail "Esc that closed the Run menu stopped the run"
fi
open_run_menu
type_into "$main" t || fail "the main window lost the focus to the menu"
"$probe" wait "TOLVIK" || fail "Stop in the Run menu did not stop the run"
dismiss_and_end

# Closing the window during a run asks first; yes stops the run at the next
# word, a message says what the chip holds, and the program then ends.
start_run "$long" --backend sim
sleep 1
type_into "$main" alt+F4 || fail "the main window never took the focus"
question="$(window_titled TOLVIK)" || fail "closing during a run did not ask"
type_into "$question" y || fail "the question never took the focus"
dismiss_box "no message said what the chip holds" "$question"
wait_exit 50 || fail "the program did not end after the close was answered"
[ "$status" -eq 0 ] || fail "the close ended the program with status $status"

# Started in whole-chip mode on file A, A overwritten with B on disk: Ctrl+P
# reloads it, and the chip dumped at the close holds B.
a="$work/a.hex"
words 16 >"$a"
dump="$work/reloaded.hex"
start_tolvik --backend sim --whole-chip --timing fast --sim-dump "$dump" "$a"
"$probe" wait "TOLVIK - $a" || fail "the program did not start on A"
# B: the same addresses and more, every high byte 0x15 instead of 0x00.
awk 'BEGIN { for (w = 0; w < 24; w += 8) {
        line = sprintf("10%04X00", w * 2); sum = 16 + int(w * 2 / 256) + (w * 2) % 256
        for (i = 0; i < 8; i++) { line = line sprintf("%02X15", w + i); sum += w + i + 21 }
        printf(":%s%02X\n", line, (256 - sum % 256) % 256) }
    print ":00000001FF" }' >"$a"
type_into "$main" ctrl+p || fail "the main window never took the focus"
dismiss_and_end
grep -v '^:00000001FF' "$a" >"$work/b-records"
grep -qxFf "$work/b-records" "$dump" || fail "the dump holds nothing of B"
[ "$(grep -cxFf "$work/b-records" "$dump")" -eq 3 ] || fail "the chip does not hold B"

echo "desktop controls check passed"
