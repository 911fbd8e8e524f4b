#!/usr/bin/env bash
# The desktop program as a desktop user meets it: the real binary on the
# simulated chip, on an X server with a window manager (desktop-session.sh).
#   desktop-check.sh TOLVIK PROBE [EXAMPLE.hex]
# Checks that the calibration notice is painted before the calibration ends,
# that the window answers the window manager's pings all through a run, that
# Options is kept above the main window, and that SIGTERM ends a run under
# way and then the program. Then that the window's run names what it left
# out of a file with IDs and data EEPROM and, given EXAMPLE.hex (a
# PIC16F877A file with IDs and data EEPROM), that the whole-chip run at fast
# timing puts all of it into the simulated chip (compared with srec_cat,
# where it is installed). desktop-controls.sh checks what is done to a run
# under way. Skipped (77) where Xvfb, openbox or xdotool is missing. Every
# wait is bounded.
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

# A run asked to end by SIGTERM: the program ends soon after, without the
# message that ends a whole run. (The close box takes the same path inside
# the program; the offscreen tests cover it: Qt on X was seen to lose the
# window manager's close requests at times, with the program of before too.)
start_run "$long" --backend sim
sleep 1
kill -TERM "$pid"
wait_exit 30 || fail "SIGTERM during a run did not end the program"
[ "$status" -eq 0 ] || fail "SIGTERM: the program ended with status $status"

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
echo "desktop check passed"
