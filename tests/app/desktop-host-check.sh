#!/usr/bin/env bash
# The real program on the FTDI host, with the stand-in of libftdi1 preloaded,
# on an X server with a window manager (desktop-session.sh).
#   desktop-host-check.sh TOLVIK PROBE STANDIN_SO EXAMPLE.hex
# With no adapter the start-up says so in a message box and the window
# stays until it is told to end. With one, started on the ft232r-lvp preset
# and the example (a PIC16F877A file), Ctrl+P runs the window's run over the
# adapter's lines: the simulated chip behind it ends with the example's
# first program words and no violation of its rules. Skipped (77) where
# Xvfb, openbox or xdotool is missing. Every wait is bounded.
set -euo pipefail
# shellcheck source=tests/app/desktop-lib.sh
. "$(cd "$(dirname "$0")" && pwd)/desktop-lib.sh"
desktop_begin "$0" "$@"
standin="$4"
example="$5"

# SIGTERM, then the program's status within ten seconds.
end_program() {
    kill -TERM "$pid"
    wait_exit 100 || fail "$1: the program did not end on SIGTERM"
    [ "$status" -eq 0 ] || fail "$1: exit $status after SIGTERM"
}

LD_PRELOAD="$standin" TOLVIK_FTDI_STANDIN_ADAPTER=none "$tolvik" --host ftdi \
    >"$work/tolvik.log" 2>&1 &
pid=$!
dismiss_box "no adapter: no message at start"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "no adapter: the window did not stay"
end_program "no adapter"

LD_PRELOAD="$standin" TOLVIK_FTDI_STANDIN_CHIP=PIC16F877A TOLVIK_FTDI_STANDIN_DUMP="$work/chip.hex" \
    "$tolvik" --host ftdi --board ft232r-lvp --device 877a "$example" >"$work/tolvik.log" 2>&1 &
pid=$!
"$probe" wait "TOLVIK - $example" || fail "the example was not opened"
main="$(window_titled "TOLVIK - $example")" || fail "the example was not opened"
type_into "$main" ctrl+p || fail "the main window never took the focus"
# The completion, then what the run left out of the file (IDs, data EEPROM).
for message in completion "left out"; do
    dismiss_box "no $message message"
done
end_program "after the run"

grep -q '^; bus .* 0 violations$' "$work/chip.hex" ||
    fail "the chip saw violations: $(grep '^;' "$work/chip.hex")"
first=$(grep -m1 '^:..000000' "$example")
grep -qx "${first%$'\r'}" "$work/chip.hex" || fail "the chip does not hold the example's first words"
echo "PASS"
