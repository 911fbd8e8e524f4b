#!/usr/bin/env bash
# The desktop program as a desktop user meets it: the real binary on the
# simulated chip, on an X server with a window manager (desktop-session.sh).
#   desktop-check.sh TOLVIK PROBE
# Checks that the calibration notice is painted before the calibration ends,
# that the window answers the window manager's pings all through a run, that
# Options is kept above the main window, and that the close box and SIGTERM
# end a run under way and then the program. Skipped (77) where Xvfb, openbox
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

# A run long enough to ping several times: 200 program words.
hex="$work/run.hex"
awk 'BEGIN {
    for (w = 0; w < 200; w += 8) {
        line = sprintf("10%04X00", w * 2); sum = 16 + int(w * 2 / 256) + (w * 2) % 256
        for (i = 0; i < 8; i++) { line = line sprintf("%02X00", (w + i) % 256); sum += (w + i) % 256 }
        printf(":%s%02X\n", line, (256 - sum % 256) % 256)
    }
    print ":00000001FF"
}' >"$hex"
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

# Its close box, until it goes. Qt on X sometimes loses a close request that
# comes right after one of its windows was shown or hidden (the program of
# before did the same), so it is asked again.
close_window() {
    for _ in 1 2 3 4 5; do
        "$probe" close "$1" && "$probe" gone "$1" 2>/dev/null && return 0
    done
    return 1
}

"$tolvik" --backend sim "$hex" >"$work/tolvik.log" 2>&1 &
pid=$!
"$probe" notice || fail "the calibration notice was not painted"
"$probe" wait "$title" || fail "the file given on the command line was not opened"
timeout 10 xdotool search --name "^TOLVIK - " windowactivate --sync key ctrl+p ||
    fail "xdotool could not start the run"
"$probe" pings "$title" "TOLVIK" || fail "the window did not answer during the run"
close_window "TOLVIK" || fail "the run's message did not close"
timeout 10 xdotool search --name "^TOLVIK - " windowactivate --sync key alt+o ||
    fail "xdotool could not open Options"
"$probe" transient "Options" "$title" || fail "Options is not kept above the main window"
close_window "Options" || fail "Options did not close"
close_window "$title" || fail "the close box did not close the main window"
wait_exit 50 || fail "the close box did not end the program"
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# A run asked to end by the close box, then by SIGTERM: the program ends
# soon after, without the message that ends a whole run.
for how in close SIGTERM; do
    "$tolvik" --backend sim "$hex" >"$work/tolvik.log" 2>&1 &
    pid=$!
    "$probe" wait "$title" || fail "the program did not start"
    timeout 10 xdotool search --name "^TOLVIK - " windowactivate --sync key ctrl+p ||
        fail "xdotool could not start the run"
    sleep 1
    if [ "$how" = close ]; then close_window "$title" || true; else kill -TERM "$pid"; fi
    wait_exit 30 || fail "$how during a run did not end the program"
    [ "$status" -eq 0 ] || fail "$how: the program ended with status $status"
done
echo "desktop check passed"
