#!/usr/bin/env bash
# What Options remembers across a restart, set as a user sets it, with the
# mouse and the keyboard on a desktop session:
#   desktop-options.sh TOLVIK PROBE
# The choices taken with OK are in the settings store at once, and the
# program started again shows them (OK given again stores them unchanged,
# where defaults shown would replace them); Esc and Cancel leave the store
# as it was and put the choices back, so OK afterwards stores the same.
set -euo pipefail
# shellcheck source=tests/app/desktop-lib.sh
. "$(cd "$(dirname "$0")" && pwd)/desktop-lib.sh"
desktop_begin "$0" "$@"
store="$XDG_CONFIG_HOME/tolvik/tolvik.conf"

# Where the choices are inside Options (app/Options.cpp places them).
lpt1=(106 55)
lpt2=(106 88)
ok=(128 137)
cancel=(204 137)
as_specified=(301 37)
whole_chip=(301 75)
timing_as_specified=(301 159)
timing_fast=(301 179)
board=(150 213)

open_options() {
    type_into "$main" alt+o || fail "the main window never took the focus"
    options="$(window_titled Options)" || fail "alt+O did not open Options"
}
choose() {
    click_in "$options" "$@" || fail "Options never took the focus"
}
# The mouse wheel over the board list: down (5) picks the next board, up
# (4) the one before.
turn_board() {
    ready_for_input "$options" || fail "Options never took the focus"
    timeout 10 xdotool mousemove --window "$options" "${board[@]}" click "$1"
}
closed() {
    window_gone "$options" || fail "$1 did not close Options"
}
# The store's options checked here, one "key=value" a line in key order.
stored() {
    [ -f "$store" ] || return 0
    awk '/^\[/ { section = $0; next }
        section == "[options]" && /^(port|wholeChip|fastTiming|board|host)=/' "$store" | sort
}
expect_stored() {
    local want
    want="$(printf '%s\n' "$@" | sort)"
    [ "$(stored)" = "$want" ] ||
        fail "$(printf '%s\n' "the store holds:" "$(stored)" "--- not:" "$want")"
}

start_tolvik --backend sim
[ -z "$(stored)" ] || fail "a fresh store already holds options"

# Everything Options remembers set away from its default, then OK.
open_options
choose "${lpt2[@]}"
choose "${whole_chip[@]}"
choose "${timing_fast[@]}"
turn_board 5
type_into "$options" Return || fail "Options never took the focus"
closed "Return (OK)"
chosen=(port=2 wholeChip=true fastTiming=true board=tait-7407-pnp host=lpt)
expect_stored "${chosen[@]}"

# Exit from the File menu; the program started again shows the choices.
type_into "$main" alt+f e || fail "the main window never took the focus"
wait_exit 50 || fail "Exit in the File menu did not end the program"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
start_tolvik --backend sim
open_options
type_into "$options" Return || fail "Options never took the focus"
closed "Return (OK)"
expect_stored "${chosen[@]}"

# Esc: every choice changed back, and none of it kept.
open_options
choose "${lpt1[@]}"
choose "${as_specified[@]}"
choose "${timing_as_specified[@]}"
turn_board 4
type_into "$options" Escape || fail "Options never took the focus"
closed Esc
expect_stored "${chosen[@]}"
open_options
click_in "$options" "${ok[@]}" || fail "Options never took the focus"
closed "a click on OK"
expect_stored "${chosen[@]}"

# Cancel, clicked, the same.
open_options
choose "${lpt1[@]}"
choose "${timing_as_specified[@]}"
choose "${cancel[@]}"
closed "a click on Cancel"
expect_stored "${chosen[@]}"
open_options
type_into "$options" Return || fail "Options never took the focus"
closed "Return (OK)"
expect_stored "${chosen[@]}"

kill -TERM "$pid"
wait_exit 50 || fail "the program did not end on SIGTERM"
echo "desktop options check passed"
