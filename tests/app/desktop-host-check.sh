#!/usr/bin/env bash
# The real program on the FTDI host, with the stand-in of libftdi1 preloaded,
# on an X server with a window manager (desktop-session.sh).
#   desktop-host-check.sh TOLVIK STANDIN_SO EXAMPLE.hex
# With no adapter the start-up says so in a message box and the window
# stays until it is told to end. With one, started on the ft232r-lvp preset
# and the example (a PIC16F877A file), Ctrl+P runs the window's run over the
# adapter's lines: the simulated chip behind it ends with the example's
# first program words and no violation of its rules. Skipped (77) where
# Xvfb, openbox or xdotool is missing. Every wait is bounded.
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
standin="$3"
example="$4"

export QT_QPA_PLATFORM=xcb
work="$(mktemp -d)"
pid=""
finish() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT
export XDG_CONFIG_HOME="$work/config"

fail() {
    echo "FAIL: $*" >&2
    cat "$work/tolvik.log" >&2 || true
    exit 1
}

# A shown message box (title "TOLVIK") within ten seconds: its window id.
box() {
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^TOLVIK$" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            sleep 0.5 # mapped is not yet ready for keys
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Return into the box until it is gone.
answer() {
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

# SIGTERM, then the program's status within ten seconds.
end_program() {
    kill -TERM "$pid"
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$1: the program did not end on SIGTERM"
    status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "$1: exit $status after SIGTERM"
}

LD_PRELOAD="$standin" TOLVIK_FTDI_STANDIN_ADAPTER=none "$tolvik" --host ftdi \
    >"$work/tolvik.log" 2>&1 &
pid=$!
id=$(box) || fail "no adapter: no message at start"
answer "$id" || fail "no adapter: the message does not close"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "no adapter: the window did not stay"
end_program "no adapter"

LD_PRELOAD="$standin" TOLVIK_FTDI_STANDIN_CHIP=PIC16F877A TOLVIK_FTDI_STANDIN_DUMP="$work/chip.hex" \
    "$tolvik" --host ftdi --board ft232r-lvp --device 877a "$example" >"$work/tolvik.log" 2>&1 &
pid=$!
main=""
for _ in $(seq 200); do
    main=$(xdotool search --onlyvisible --name "^TOLVIK - " 2>/dev/null | head -n1 || true)
    [ -n "$main" ] && break
    sleep 0.1
done
[ -n "$main" ] || fail "the example was not opened"
timeout 10 xdotool windowactivate --sync "$main" key ctrl+p || fail "Ctrl+P did not reach the window"
# The completion, then what the run left out of the file (IDs, data EEPROM).
for message in completion "left out"; do
    id=$(box) || fail "no $message message"
    answer "$id" || fail "the $message message does not close"
done
end_program "after the run"

grep -q '^; bus .* 0 violations$' "$work/chip.hex" ||
    fail "the chip saw violations: $(grep '^;' "$work/chip.hex")"
first=$(grep -m1 '^:..000000' "$example")
grep -qx "${first%$'\r'}" "$work/chip.hex" || fail "the chip does not hold the example's first words"
echo "PASS"
