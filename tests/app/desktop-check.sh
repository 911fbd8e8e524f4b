#!/usr/bin/env bash
# The desktop program as a desktop user meets it: the real binary on the
# simulated chip, on an X server with a window manager (desktop-session.sh).
#   desktop-check.sh TOLVIK PROBE [EXAMPLE.hex]
# Checks that the calibration notice is painted before the calibration ends,
# that the window answers the window manager's pings all through a run, that
# Options is kept above the main window, and that SIGTERM ends a run under
# way and then the program. Then that the window's run names what it left
# out of a file with IDs and data EEPROM, that Esc stops a run and leaves
# the window, and, given EXAMPLE.hex (a PIC16F877A file with IDs and data
# EEPROM), that the whole-chip run at fast timing puts all of it into the
# simulated chip (compared with srec_cat, where it is installed). Skipped
# (77) where Xvfb, openbox or xdotool is missing. Every wait is bounded.
set -euo pipefail
# shellcheck source=tests/app/desktop-lib.sh
. "$(cd "$(dirname "$0")" && pwd)/desktop-lib.sh"
desktop_begin "$0" "$@"
example="${4:-}"

hex="$work/run.hex"
words 200 >"$hex"
long="$work/long.hex"
words 4000 >"$long"
title="TOLVIK - $hex"

start_tolvik --backend sim "$hex"
"$probe" wait "$title" || fail "the file given on the command line was not opened"
type_into "$main" alt+o || fail "the main window never took the focus"
"$probe" transient "Options" "$title" || fail "Options is not kept above the main window"
options="$(window_titled Options)" || fail "alt+O did not open Options"
type_into "$options" Return || fail "Options never took the focus"
window_gone "$options" || fail "Options did not close"
type_into "$main" ctrl+p || fail "the main window never took the focus"
"$probe" pings "$title" "TOLVIK" || fail "the window did not answer during the run"
# The run's message is up; SIGTERM (logout) ends it and the program.
kill -TERM "$pid"
wait_exit 50 || fail "SIGTERM did not end the program"
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# Starts the program on FILE with the options given and, once the file is
# open, gives the run command.
start_run() {
    local file="$1"
    shift
    start_tolvik "$@" "$file"
    "$probe" wait "TOLVIK - $file" || fail "the program did not open $file"
    type_into "$main" ctrl+p || fail "the main window never took the focus"
}

# A run asked to end by SIGTERM: the program ends soon after, without the
# message that ends a whole run. (The close box takes the same path inside
# the program; the offscreen tests cover it: Qt on X was seen to lose the
# window manager's close requests at times, with the program of before too.)
start_run "$long" --backend sim
sleep 1
kill -TERM "$pid"
wait_exit 30 || fail "SIGTERM during a run did not end the program"
[ "$status" -eq 0 ] || fail "SIGTERM: the program ended with status $status"

# Answers the message box that is up, then ends the program with SIGTERM,
# which closes the window as its close box does (the offscreen tests cover
# the close box).
dismiss_and_end() {
    dismiss_box "no message to dismiss"
    kill -TERM "$pid"
    wait_exit 50 || fail "the program did not end"
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The window's run over a file with IDs and data EEPROM: its completion,
# then a second box that names what was left out.
ids="$work/ids.hex"
{
    echo ":04000000FE2F0000CF"
    echo ":0440000001000200B9"
    echo ":024200001100AB"
    echo ":00000001FF"
} >"$ids"
start_run "$ids" --backend sim
dismiss_box "the run did not end with its message"
dismiss_and_end

# Esc during a run: it stops at the next word and says how far it got,
# and the window stays until it is closed.
start_run "$long" --backend sim
sleep 1
type_into "$main" Escape || fail "the main window never took the focus"
"$probe" wait "TOLVIK" || fail "Esc did not stop the run with a message"
kill -0 "$pid" 2>/dev/null || fail "Esc ended the program"
dismiss_and_end

# The whole chip at fast timing into a simulated PIC16F877A, dumped when
# the window closes: the dump holds the file.
if [ -n "$example" ] && [ -f "$example" ]; then
    dump="$work/dump.hex"
    start_run "$example" --whole-chip --timing fast --backend sim --sim-chip 877a \
        --sim-dump "$dump"
    started=$(date +%s%N)
    "$probe" wait "TOLVIK" || fail "the whole-chip run did not end with its message"
    ended=$(date +%s%N)
    echo "whole-chip run at fast timing: its message $(((ended - started) / 1000000)) ms after Ctrl+P"
    dismiss_and_end
    [ -s "$dump" ] || fail "no --sim-dump written when the window closed"
    if command -v srec_cat >/dev/null; then
        srec_cat "$example" -intel -o "$work/file.norm" -intel -output_block_size=16
        srec_cat '(' "$dump" -intel -crop -within "$example" -intel ')' \
            -fill 0xFF -within "$example" -intel -o "$work/chip.norm" -intel -output_block_size=16
        diff -u "$work/file.norm" "$work/chip.norm" || fail "the chip does not hold the file"
    else
        echo "srec_cat is not installed: the dump was written but not compared"
    fi
fi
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

echo "desktop check passed"
