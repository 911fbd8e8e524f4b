#!/usr/bin/env bash
# The desktop program as a desktop user meets it: the real binary on the
# simulated chip, on an X server with a window manager (desktop-session.sh).
#   desktop-check.sh TOLVIK PROBE
# Checks that the calibration notice is painted before the calibration ends,
# that the window answers the window manager's pings all through a run, that
# Options is kept above the main window, and that SIGTERM ends a run under
# way and then the program. Skipped (77) where Xvfb, openbox
# or xdotool is missing. Every wait is bounded.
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

# The tests run offscreen; this one is about the real display.
export QT_QPA_PLATFORM=xcb
work="$(mktemp -d)"
pid=""
finish() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT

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

"$tolvik" --backend sim "$hex" >"$work/tolvik.log" 2>&1 &
pid=$!
"$probe" notice || fail "the calibration notice was not painted"
"$probe" wait "$title" || fail "the file given on the command line was not opened"
timeout 10 xdotool search --name "^TOLVIK - " windowactivate --sync key alt+o ||
    fail "xdotool could not open Options"
"$probe" transient "Options" "$title" || fail "Options is not kept above the main window"
timeout 10 xdotool search --name "^Options$" windowactivate --sync key Return ||
    fail "xdotool could not press OK in Options"
"$probe" gone "Options" || fail "Options did not close"
timeout 10 xdotool search --name "^TOLVIK - " windowactivate --sync key ctrl+p ||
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
    timeout 10 xdotool search --name "^TOLVIK - " windowactivate --sync key ctrl+p ||
        fail "xdotool could not start the run"
    sleep 1
    kill -TERM "$pid"
    wait_exit 30 || fail "$how during a run did not end the program"
    [ "$status" -eq 0 ] || fail "$how: the program ended with status $status"
done
echo "desktop check passed"
