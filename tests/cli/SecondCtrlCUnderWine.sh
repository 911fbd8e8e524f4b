#!/usr/bin/env bash
# A second Ctrl-C under wine: tolvik-cli.exe holds Vpp on for the pin test
# through the port-I/O DLL (the stand-in, which records every write); the
# first Ctrl-C only asks the command to stop, and the pin test goes on
# waiting for Enter. The second one must release the lines from the console
# handler at once (Vpp off, target on, clock and data high: control 0x00,
# then data 0x03 on our board) and end the process with 130.
#   SecondCtrlCUnderWine.sh WINE_RUN TOLVIK_CLI_EXE STANDIN_DLL
set -euo pipefail
wine_run="$1"
dir="$(mktemp -d)"
pid=""
cleanup() {
    [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

# The DLL is looked for in the program's folder first.
mkdir "$dir/bin"
cp "$2" "$dir/bin/tolvik-cli.exe"
cp "$3" "$dir/bin/inpoutx64.dll"
# Standard input stays open and silent: no Enter ever comes.
mkfifo "$dir/in"
exec 3<>"$dir/in"
TOLVIK_PORTIO_LOG="Z:$dir/dll.log" "$wine_run" "$dir/bin/tolvik-cli.exe" --backend direct \
    pins vpp=on <"$dir/in" >"$dir/out.txt" 2>"$dir/err.txt" &
pid=$!

fail() {
    echo "$1" >&2
    cat "$dir/err.txt" "$dir/dll.log" >&2 2>/dev/null || true
    exit 1
}
# Vpp on: data 0x08, then control 0x01 (data out low).
for _ in $(seq 600); do
    grep -q '^out 0x037a 0x01$' "$dir/dll.log" 2>/dev/null && break
    sleep 0.1
done
grep -q '^out 0x037a 0x01$' "$dir/dll.log" 2>/dev/null || fail "the pin test never set the lines"
held="$(cat "$dir/dll.log")"

# wine-run has become the wine process (exec): the signals go to it.
kill -INT "$pid"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the first Ctrl-C ended the pin test"
[ "$(cat "$dir/dll.log")" = "$held" ] || fail "the first Ctrl-C wrote to the port"

kill -INT "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 130 ] || fail "exit status $status, not 130"
want="$held"$'\nout 0x037a 0x00\nout 0x0378 0x03'
[ "$(cat "$dir/dll.log")" = "$want" ] || fail "the port did not get the release writes, and only them"
echo "Second Ctrl-C under wine: lines released from the console handler, exit 130"
