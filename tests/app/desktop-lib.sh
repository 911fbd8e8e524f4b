# shellcheck shell=bash
# Sourced by the desktop checks that drive the real program with the
# keyboard and the mouse, on the display desktop-session.sh gives them.
#   desktop_begin "$0" "$@"     re-runs the check inside a session (or skips,
#                               77, without xdotool); inside, sets
#                               tolvik, probe, work and a store of its own
# Every wait is bounded. Input is given only to a window that is mapped,
# holds the keyboard focus and has stopped moving: a key or click sent
# before that reaches whatever had the focus, or the place the window was.

desktop_begin() {
    local script="$1"
    shift
    if [ "${1:-}" != "--inside" ]; then
        if ! command -v xdotool >/dev/null; then
            echo "SKIP: xdotool is not installed (scripts/setup installs it)"
            exit 77
        fi
        exec "$(dirname "$script")/desktop-session.sh" "$script" --inside "$@"
    fi
    tolvik="$2"
    probe="$3"
    # The tests run offscreen; these are about the real display.
    export QT_QPA_PLATFORM=xcb
    work="$(mktemp -d)"
    pid=""
    trap desktop_finish EXIT
    # What the window remembers goes to a store of the check's own.
    export XDG_CONFIG_HOME="$work/config"
}

desktop_finish() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}

fail() {
    echo "FAIL: $*" >&2
    echo "--- program output:" >&2
    cat "$work/tolvik.log" >&2 || true
    exit 1
}

# A HEX file of n program words on stdout: 4000 make a run that lasts
# long enough to act on while it goes, however fast the machine is.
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

# Starts the program with the arguments given and waits until it has
# calibrated its clock (the notice shown, then gone): before that, input
# to the window is not yet taken. The main window's id in $main.
start_tolvik() {
    "$tolvik" "$@" >"$work/tolvik.log" 2>&1 &
    pid=$!
    "$probe" notice || fail "the calibration notice was not painted"
    for _ in $(seq 150); do
        xdotool search --onlyvisible --name "^Time calibrate$" >/dev/null 2>&1 || break
        sleep 0.1
    done
    if xdotool search --onlyvisible --name "^Time calibrate$" >/dev/null 2>&1; then
        fail "the calibration did not end"
    fi
    # Its title is "TOLVIK  V3" or "TOLVIK - FILE"; a message's is "TOLVIK".
    main="$(xdotool search --all --onlyvisible --pid "$pid" --name "^TOLVIK " | head -n1)"
    [ -n "$main" ] || fail "the main window is not shown"
}

# The program ends within the tenths of a second given (five seconds
# unless told); its exit status in $status.
wait_exit() {
    for _ in $(seq "${1:-50}"); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && return 1
    status=0
    # shellcheck disable=SC2034
    wait "$pid" || status=$?
    pid=""
}

# Starts the program on FILE with the options given and, once the file is
# open, gives the run command.
start_run() {
    local file="$1"
    shift
    start_tolvik "$@" "$file"
    "$probe" wait "TOLVIK - $file" || fail "the program did not open $file"
    type_into "$main" ctrl+p || fail "the main window never took the focus"
}

# Answers the message box that is up, then ends the program with SIGTERM,
# which closes the window as its close box does (the offscreen tests cover
# the close box).
dismiss_and_end() {
    dismiss_box "no message to dismiss"
    kill -TERM "$pid"
    wait_exit 50 || fail "the program did not end"
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The id of the program's shown window titled exactly TITLE, other than
# the ids given after it, once there is one (ten seconds at most).
window_titled() {
    local title="$1" id name
    shift
    for _ in $(seq 100); do
        for id in $(xdotool search --all --onlyvisible --pid "$pid" --name "" 2>/dev/null || true); do
            name="$(xdotool getwindowname "$id" 2>/dev/null || true)"
            [ "$name" = "$title" ] || continue
            case " $* " in *" $id "*) continue ;; esac
            echo "$id"
            return 0
        done
        sleep 0.1
    done
    return 1
}

# Waits until the window is the active one, holds the X input focus and
# keeps its place for a moment; asks the window manager to raise it, once
# a second, while it is not. Under load a new window maps well before the
# window manager gives it the focus, and a key typed in between is lost.
ready_for_input() {
    local id="$1" last="" place
    for tick in $(seq 100); do
        if [ $((tick % 10)) -eq 1 ] && [ "$(xdotool getactivewindow 2>/dev/null)" != "$id" ]; then
            xdotool windowactivate "$id" 2>/dev/null || true
        fi
        if [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] &&
            [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$id" ]; then
            place="$(xdotool getwindowgeometry "$id" 2>/dev/null | grep Position || true)"
            [ -n "$place" ] && [ "$place" = "$last" ] && return 0
            last="$place"
        else
            last=""
        fi
        sleep 0.1
    done
    echo "window $id never held the focus: the active window is" \
        "'$(xdotool getactivewindow getwindowname 2>/dev/null || true)'" >&2
    return 1
}

# Keys typed into the window, once it is ready for them.
type_into() {
    local id="$1"
    shift
    ready_for_input "$id" || return 1
    timeout 10 xdotool key "$@"
}

# A click of the left button at X Y inside the window, once it is ready.
click_in() {
    ready_for_input "$1" || return 1
    timeout 10 xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Waits until the window is no longer shown (ten seconds at most).
window_gone() {
    for _ in $(seq 100); do
        xdotool search --all --onlyvisible --pid "$pid" --name "" 2>/dev/null | grep -qx "$1" ||
            return 0
        sleep 0.1
    done
    return 1
}

# Return into the message box that is up (title "TOLVIK"), which closes;
# the message given is the failure when none is shown. Boxes whose ids
# follow it are passed over (one still closing).
dismiss_box() {
    local why="$1" box
    shift
    box="$(window_titled TOLVIK "$@")" || fail "$why"
    type_into "$box" Return || fail "the message box never took the focus"
    window_gone "$box" || fail "the message box did not close on Return"
}
