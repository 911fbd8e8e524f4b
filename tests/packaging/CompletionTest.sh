#!/usr/bin/env bash
# Checks the bash completion of tolvik-cli against the program's own --help:
# every command, option and option value the help names is offered, and
# nothing else; option values are skipped when finding the command; HEX
# arguments are completed with HEX files and folders.
#   CompletionTest.sh COMPLETION_SCRIPT TOLVIK_CLI
set -uo pipefail
completion=$1
cli=$2
# shellcheck source=/dev/null
source "$completion"

help=$("$cli" --help) || { echo "tolvik-cli --help failed"; exit 1; }
section() { # the lines of the help section whose heading starts with $1
    awk -v name="$1" 'index($0, name) == 1 { on = 1; next } /^[^ ]/ { on = 0 } on' <<<"$help"
}
words() { tr ' ' '\n' <<<"$*" | grep -v '^$' | sort -u | tr '\n' ' '; }
# The values the help lists: "spec|fast", "870, 871, ..." or "auto, ppdev ... or none".
listed() { sed -E 's/ or /, /g; s/[|,;]/ /g' <<<"$1"; }

commands=$(section Commands: | grep -oE '^  [a-z-]+' | tr -d ' ')
options=$(section Options:; section "Simulated chip")
options=$(grep -oE '^  -[^ ]+(, --[^ ]+)?' <<<"$options" | tr -d ' ' | tr ',' '\n')
# The parts as the help lists them, offered in lower case: --device also
# takes auto, --sim-chip not.
chips=$(listed "$(section Parts | tr '[:upper:]' '[:lower:]')")
devices="auto $chips"
timings=$(listed "$(grep -oE -- '^  --timing [^ ]+' <<<"$help" | cut -d' ' -f4)")
backends=$(listed "$(grep -oE -- '--backend KIND +[^(]+' <<<"$help" | sed -E 's/--backend KIND +//')")
# The fault list runs from "--sim-fault FAULT" to the ";" after it.
faults=$(tr '\n' ' ' <<<"$help" | grep -oE -- '--sim-fault FAULT +[^;]+' | sed -E 's/--sim-fault FAULT +//')
faults=$(listed "$faults" | sed -E 's/(stuck|noise|slow):[A-Z:]+/\1:/g')

failures=0
complete_words() { # what the completion offers for tolvik-cli "$@", the last word being typed
    COMP_WORDS=(tolvik-cli "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tolvik_cli
    words "${COMPREPLY[@]}"
}
expect() { # expect WHAT WANTED -- WORDS...
    local what=$1 wanted got
    wanted=$(words "$2")
    shift 3
    got=$(complete_words "$@")
    if [ "$got" != "$wanted" ]; then
        printf 'FAIL %s: tolvik-cli %s\n  wanted: %s\n  got:    %s\n' "$what" "$*" "$wanted" "$got"
        failures=$((failures + 1))
    fi
}

for list in commands options devices chips timings backends faults; do
    [ -n "${!list// /}" ] || { echo "FAIL could not read the $list from --help"; exit 1; }
done

expect "commands" "$commands" -- ''
expect "options" "$options" -- -
expect "--device values" "$devices" -- --device ''
expect "--sim-chip values" "$chips" -- --sim-chip ''
expect "--timing values" "$timings" -- --timing ''
expect "--backend values" "$backends" -- --backend ''
expect "--port values" "1 2" -- --port ''
expect "--sim-fault values" "$faults" -- --sim-fault ''
expect "value after =" "877a" -- --device = 877a
expect "value right after =" "$backends" -- --backend =
expect "command after option values" "$commands" -- --backend sim --device = 877a -q ''
expect "no second command" "" -- --port 2 id ''
expect "options after the command" "$options" -- program -

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub
touch blink.hex OLD.HEX notes.txt
expect "HEX file to program" "blink.hex OLD.HEX sub" -- program ''
expect "HEX file to verify" "blink.hex OLD.HEX sub" -- --backend sim verify ''
expect "HEX file for --sim-load" "blink.hex OLD.HEX sub" -- --sim-load ''
expect "any file to read into" "blink.hex OLD.HEX notes.txt sub" -- read ''
expect "any file for --trace" "blink.hex OLD.HEX notes.txt sub" -- --trace ''
expect "nothing after the file" "" -- program blink.hex ''
# --board: the presets 'boards' lists for every host (the completion asks
# the program named in the command line), then any file.
tolvik-cli() { "$cli" "$@"; }
presets=$(XDG_CONFIG_HOME=$work "$cli" boards | sed -n '/^Board presets/,/^Your board files/p' | awk '/^  [^ ]/ && $2 ~ /=/ { print $1 }')
grep -qx noppp <<<"$presets" || { echo "FAIL could not read the presets from boards"; exit 1; }
grep -qx gpio2pic <<<"$presets" || { echo "FAIL boards lists no GPIO preset"; exit 1; }
XDG_CONFIG_HOME=$work expect "--board values" "$presets blink.hex OLD.HEX notes.txt sub" -- --board ''
expect "pin settings" "vpp=on vpp=off vdd=on vdd=off" -- pins clock=1 v

if [ "$failures" -ne 0 ]; then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "completion matches tolvik-cli --help"
