#!/usr/bin/env bash
# Ctrl-C under wine: a SIGINT to the wine process, which is what a terminal's
# Ctrl-C sends, reaches tolvik-cli.exe as the console's Ctrl-C. A whole-chip
# read on the simulated chip in real time must stop after the word in hand,
# reset the target, release the lines (the trace's last seven lines) and
# exit 130.
#   CtrlCUnderWine.sh WINE_RUN TOLVIK_CLI_EXE
set -euo pipefail
wine_run="$1"
cli="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

"$wine_run" "$cli" read "Z:$dir/out.hex" --backend sim --trace "Z:$dir/read.trace" \
    >"$dir/out.txt" 2>"$dir/err.txt" &
pid=$!
# Well under way: the trace holds a few kilobytes per word.
for _ in $(seq 300); do
    [ "$(stat -c %s "$dir/read.trace" 2>/dev/null || echo 0)" -gt 60000 ] && break
    sleep 0.1
done
# wine-run has become the wine process (exec): the signal goes to it.
kill -INT "$pid"
status=0
wait "$pid" || status=$?

fail() {
    echo "$1" >&2
    cat "$dir/err.txt" >&2
    exit 1
}
[ "$status" = 130 ] || fail "exit status $status, not 130"
grep -q "^interrupted: read stopped after" "$dir/err.txt" || fail "no interruption message"
want=$'out 0x0378 0x00\nwait 2000\nout 0x037a 0x00\nwait 2000\nout 0x0378 0x02\nout 0x037a 0x00\nout 0x0378 0x03'
[ "$(tail -n 7 "$dir/read.trace")" = "$want" ] || fail "the trace does not end in reset and release"
echo "Ctrl-C under wine: exit 130, target reset, lines released"
