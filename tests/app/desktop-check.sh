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
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" != "--inside" ]; then
    if ! command -v xdotool >/dev/null; then
        echo "SKIP: xdotool is not installed (scripts/setup installs it)"
        exit 77
    fi
    exec "$here/desktop-session.sh" "$0" --inside "$@"
fi
tolvik="$2"
probe="$3"
example="${4:-}"

# The tests run offscreen; this one is about the real display.
export QT_QPA_PLATFORM=xcb
work="$(mktemp -d)"
pid=""
finish() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT
# What the window remembers goes to a store of this check's own.
export XDG_CONFIG_HOME="$work/config"

fail() {
    echo "FAIL: $*" >&2
    echo "--- program output:" >&2
    cat "$work/tolvik.log" >&2 || true
    exit 1
}

# HEX files of n program words: a run long enough to ping several times,
# and one that a stop request must cut short however slow the machine is.
words() {
    awk -v n="$1" 'BEGIN {
        for (w = 0; w < n; w += 8) {
            line = sprintf("10%04X00", w * 2); sum = 16 + int(w * 2 / 256) + (w * 2) % 256
            for (i = 0; i < 8; i++) { line = line sprintf("%02X00", (w + i) % 256); sum += (w + i) % 256 }
            printf(":%s%02X\n", line, (256 - sum % 256) % 256)
        }
        print ":00000001FF"
    }'
}
hex="$work/run.hex"
words 200 >"$hex"
long="$work/long.hex"
words 4000 >"$long"
title="TOLVIK - $hex"

# The program exits within the given tenths of a second; its status in $status.
wait_exit() {
    for _ in $(seq "$1"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        return 1
    fi
    status=0
    wait "$pid" || status=$?
    pid=""
}

# A shown message box (title "TOLVIK") other than the window given, within
# ten seconds: its window id.
another_box() {
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name "^TOLVIK$" 2>/dev/null || true); do
            if [ "$id" != "$1" ]; then
                # Mapped is not yet ready for keys: give it a moment.
                sleep 0.5
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# Return into a message box, typed as a user types it, until the box is
# gone: a key that comes before the box has taken the focus is lost.
press_return() {
    for _ in $(seq 5); do
        timeout 10 xdotool windowactivate --sync "$1" 2>/dev/null || true
        timeout 10 xdotool key Return
        for _ in $(seq 10); do
            xdotool search --onlyvisible --name "^TOLVIK$" 2>/dev/null | grep -qx "$1" || return 0
            sleep 0.1
        done
    done
    return 1
}

# Keys into the shown window whose title matches, once it has the focus. The
# activation is tried again when it fails: under load the window manager
# was seen to refuse it now and then.
keys_to() {
    local name="$1"
    shift
    for _ in 1 2 3 4 5; do
        timeout 10 xdotool search --onlyvisible --name "$name" windowactivate --sync key "$@" &&
            return 0
        sleep 0.5
    done
    return 1
}

"$tolvik" --backend sim "$hex" >"$work/tolvik.log" 2>&1 &
pid=$!
"$probe" notice || fail "the calibration notice was not painted"
"$probe" wait "$title" || fail "the file given on the command line was not opened"
keys_to "^TOLVIK - " alt+o ||
    fail "xdotool could not open Options"
"$probe" transient "Options" "$title" || fail "Options is not kept above the main window"
keys_to "^Options$" Return ||
    fail "xdotool could not press OK in Options"
"$probe" gone "Options" || fail "Options did not close"
keys_to "^TOLVIK - " ctrl+p ||
    fail "xdotool could not start the run"
"$probe" pings "$title" "TOLVIK" || fail "the window did not answer during the run"
# The run's message is up; SIGTERM (logout) ends it and the program.
kill -TERM "$pid"
wait_exit 50 || fail "SIGTERM did not end the program"
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# A run asked to end by SIGTERM: the program ends soon after, without the
# message that ends a whole run. (The close box takes the same path inside
# the program; the offscreen tests cover it: Qt on X was seen to lose the
# window manager's close requests at times, with the program of before too.)
title="TOLVIK - $long"
for how in SIGTERM; do
    "$tolvik" --backend sim "$long" >"$work/tolvik.log" 2>&1 &
    pid=$!
    "$probe" wait "$title" || fail "the program did not start"
    keys_to "^TOLVIK - " ctrl+p ||
        fail "xdotool could not start the run"
    sleep 1
    kill -TERM "$pid"
    wait_exit 30 || fail "$how during a run did not end the program"
    [ "$status" -eq 0 ] || fail "$how: the program ended with status $status"
done
# Starts the program on FILE with the options given and, once the file is
# open, gives the run command.
start_run() {
    local file="$1"
    shift
    "$tolvik" "$@" "$file" >"$work/tolvik.log" 2>&1 &
    pid=$!
    "$probe" wait "TOLVIK - $file" || fail "the program did not start"
    keys_to "^TOLVIK - " ctrl+p ||
        fail "xdotool could not start the run"
}

# Answers the message box that is up, then ends the program with SIGTERM,
# which closes the window as its close box does (the offscreen tests cover
# the close box).
dismiss_and_end() {
    local box
    box="$(another_box "${1:-none}")" || fail "no message to dismiss"
    press_return "$box" || fail "xdotool could not dismiss the message"
    "$probe" gone "TOLVIK" || fail "the message did not close"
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
first="$(another_box none)" || fail "the run did not end with its message"
press_return "$first" || fail "xdotool could not dismiss the completion"
dismiss_and_end "$first"

# Esc during a run: it stops at the next word and says how far it got,
# and the window stays until it is closed.
start_run "$long" --backend sim
sleep 1
keys_to "^TOLVIK - " Escape ||
    fail "xdotool could not press Esc"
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
start_run "$long" --backend sim
sleep 1
main="$(xdotool search --onlyvisible --name "^TOLVIK - " | head -n1)"
open_run_menu() {
    # "&Run" is the menu bar's second item, a little right of "&File".
    timeout 10 xdotool mousemove --window "$main" 45 12 click 1 || return 1
    sleep 0.5
}
open_run_menu || fail "xdotool could not click the Run menu"
timeout 10 xdotool key Escape
sleep 1
if xdotool search --onlyvisible --name "^TOLVIK$" >/dev/null 2>&1; then
    fail "Esc that closed the Run menu stopped the run"
fi
open_run_menu || fail "xdotool could not click the Run menu again"
timeout 10 xdotool key t
"$probe" wait "TOLVIK" || fail "Stop in the Run menu did not stop the run"
dismiss_and_end

# Closing the window during a run asks first; yes stops the run at the next
# word, a message says what the chip holds, and the program then ends.
start_run "$long" --backend sim
sleep 1
keys_to "^TOLVIK - " alt+F4 || fail "xdotool could not ask the window to close"
question="$(another_box none)" || fail "closing during a run did not ask"
timeout 10 xdotool windowactivate --sync "$question" key y || fail "xdotool could not answer yes"
told="$(another_box "$question")" || fail "no message said what the chip holds"
press_return "$told" || fail "xdotool could not dismiss what the chip holds"
wait_exit 50 || fail "the program did not end after the close was answered"
[ "$status" -eq 0 ] || fail "the close ended the program with status $status"

# Started in whole-chip mode on file A, A overwritten with B on disk: Ctrl+P
# reloads it, and the chip dumped at the close holds B.
a="$work/a.hex"
words 16 >"$a"
dump="$work/reloaded.hex"
"$tolvik" --backend sim --whole-chip --timing fast --sim-dump "$dump" "$a" >"$work/tolvik.log" 2>&1 &
pid=$!
"$probe" wait "TOLVIK - $a" || fail "the program did not start on A"
# B: the same addresses and more, every high byte 0x15 instead of 0x00.
awk 'BEGIN { for (w = 0; w < 24; w += 8) {
        line = sprintf("10%04X00", w * 2); sum = 16 + int(w * 2 / 256) + (w * 2) % 256
        for (i = 0; i < 8; i++) { line = line sprintf("%02X15", w + i); sum += w + i + 21 }
        printf(":%s%02X\n", line, (256 - sum % 256) % 256) }
    print ":00000001FF" }' >"$a"
keys_to "^TOLVIK - " ctrl+p || fail "xdotool could not start the run on B"
dismiss_and_end
grep -v '^:00000001FF' "$a" >"$work/b-records"
grep -qxFf "$work/b-records" "$dump" || fail "the dump holds nothing of B"
[ "$(grep -cxFf "$work/b-records" "$dump")" -eq 3 ] || fail "the chip does not hold B"

echo "desktop check passed"
