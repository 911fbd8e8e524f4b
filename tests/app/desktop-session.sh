#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb, 1280x1024) with the openbox
# window manager, as a desktop user's session has it, and ends both after it.
#   desktop-session.sh COMMAND [ARG]...
# The status is the command's; 77 when Xvfb or openbox is missing.
set -euo pipefail
for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done

work="$(mktemp -d)"
xvfb=""
wm=""
finish() {
    if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display and writes its number to the file; it is ready
# once a client on that display gets an answer. A server that ends before
# that (seen when many sessions start at once) is started again, its log
# shown.
start_xvfb() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    [ -s "$work/display" ] || return 1
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    for _ in $(seq 100); do
        xprop -root >/dev/null 2>&1 && return 0
        kill -0 "$xvfb" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
for attempt in 1 2 3; do
    start_xvfb && break
    echo "desktop-session: Xvfb did not start (attempt $attempt):" >&2
    cat "$work/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
    [ "$attempt" -lt 3 ] || exit 1
done

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
# The window manager is there once it names itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "desktop-session: openbox did not start on $DISPLAY:" >&2
    cat "$work/wm.log" >&2
    echo "--- Xvfb:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

status=0
"$@" || status=$?
exit "$status"
