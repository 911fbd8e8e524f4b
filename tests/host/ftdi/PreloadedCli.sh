#!/bin/sh
# tolvik-cli as built, with the stand-in of libftdi1 preloaded into it: the
# FTDI host programs and verifies the EEPROM example on the simulated chip
# without a violation, and an absent adapter exits 3 saying what is missing.
# Usage: PreloadedCli.sh TOLVIK_CLI STANDIN_SO EXAMPLE_HEX
set -eu
# A sanitized build asks for its runtime first in the library list; the
# stand-in goes first here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
cli=$1
standin=$2
hex=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "FAIL: $*"
    cat "$dir/out" 2>/dev/null || true
    exit 1
}

ldd "$cli" | grep -q 'libftdi1\.so' || fail "tolvik-cli does not link libftdi1"

LD_PRELOAD=$standin TOLVIK_FTDI_STANDIN_CHIP=PIC16F877A TOLVIK_FTDI_STANDIN_DUMP=$dir/chip.hex \
    "$cli" --board ft232r-lvp program "$hex" >"$dir/out" 2>&1 || fail "program failed"
grep -q "Programmed and verified" "$dir/out" || fail "no verified program"
grep -q '^; bus .* 0 violations$' "$dir/chip.hex" || fail "the chip saw violations: $(grep '^;' "$dir/chip.hex")"

# The same board as a file of the FTDI host's wiring, by the FT232R's pin
# names; --host names the host, as no preset does.
cat >"$dir/board" <<'BOARD'
# fpicprog's wiring
vpp=TXD
clock=DTR
data=RXD, data-in=RXD   # read back on the same pin
hold=CTS
BOARD
LD_PRELOAD=$standin TOLVIK_FTDI_STANDIN_CHIP=PIC16F877A \
    "$cli" --host ftdi --board "$dir/board" --vcd "$dir/id.vcd" id >"$dir/out" 2>&1 ||
    fail "id on the board file failed"
grep -q "PIC16F877A" "$dir/out" || fail "id on the board file did not name the chip"
# The VCD is stamped in bus time: every change on a byte of 1 us, and the
# power-up waits (milliseconds) there as bytes, not as the instant it took
# to queue them.
awk '/^#/ { t = substr($0, 2) + 0; if (t % 1000 != 0) bad = 1; last = t }
     END { exit (bad || last < 4000000) }' "$dir/id.vcd" ||
    fail "the VCD is not in bus time: $(grep '^#' "$dir/id.vcd" | tail -2)"

status=0
LD_PRELOAD=$standin TOLVIK_FTDI_STANDIN_ADAPTER=none "$cli" --host ftdi id >"$dir/out" 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "no adapter: exit $status, not 3"
grep -q "No FTDI adapter found" "$dir/out" || fail "no adapter: the message does not say so"
echo "PASS"
