#!/usr/bin/env bash
# The help, the manual page and the bash, zsh and fish completions name the
# same commands and options, and offer the same parts: each list is read
# from its own format (the completions by asking the shells where they are
# installed), never from the option table they were all made from.
#   OptionListsTest.sh TOLVIK_CLI MAN_PAGE_GZ BASH_SCRIPT ZSH_SCRIPT FISH_SCRIPT
set -uo pipefail
cli=$1 man=$2 bash_script=$3 zsh_script=$4 fish_script=$5
sorted() { tr ' ' '\n' | grep -v '^$' | sort -u | tr '\n' ' '; }

help=$("$cli" --help) || { echo "tolvik-cli --help failed"; exit 1; }
section() { # the lines of the help section whose heading starts with $1
    awk -v name="$1" 'index($0, name) == 1 { on = 1; next } /^[^ ]/ { on = 0 } on' <<<"$help"
}
want_commands=$(section Commands: | grep -oE '^  [a-z-]+' | sorted)
want_options=$({ section Options:; section "Simulated chip"; } |
    grep -oE '^  -[^ ]+(, --[^ ]+)?' | tr ',' ' ' | sorted)
want_parts=$(section Parts | tr ',' ' ' | tr '[:upper:]' '[:lower:]' | sorted)

failures=0
same() { # same WHAT WANTED GOT
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  help:  %s\n  other: %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}
for list in want_commands want_options want_parts; do
    [ -n "${!list// /}" ] || { echo "FAIL could not read the ${list#want_} from --help"; exit 1; }
done

# The manual page: the terms of its entries, commands under "Commands:".
roff=$(zcat "$man" | sed -e 's/\\f[BRI]//g' -e 's/\\-/-/g') || { echo "FAIL no manual page"; exit 1; }
same "manual page commands" "$want_commands" "$(awk '/^\.SS "Commands:"/ { on = 1; next }
    /^\.S[HS]/ { on = 0 } on && prev == ".TP" { print $1 } { prev = $0 }' <<<"$roff" | sorted)"
same "manual page options" "$want_options" "$(awk 'prev == ".TP" && /^-/ { print } { prev = $0 }' \
    <<<"$roff" | grep -oE '(^|, )-[^ ,]+' | tr -d ', ' | sorted)"

# bash, by its completion function.
# shellcheck source=/dev/null
source "$bash_script"
bash_offers() {
    COMP_WORDS=(tolvik-cli "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tolvik_cli
    echo "${COMPREPLY[@]}" | sorted
}
same "bash commands" "$want_commands" "$(bash_offers '')"
same "bash options" "$want_options" "$(bash_offers -)"
same "bash parts" "$want_parts" "$(bash_offers --sim-chip '')"

# fish, by its own completion engine.
if command -v fish >/dev/null; then
    fish_offers() {
        fish --no-config -c "source '$fish_script'; complete -C '$1'" | cut -f1 | sorted
    }
    same "fish commands" "$want_commands" "$(fish_offers 'tolvik-cli ')"
    same "fish options" "$want_options" "$( (fish_offers 'tolvik-cli -'; fish_offers 'tolvik-cli --') | sorted)"
    same "fish parts" "$want_parts" "$(fish_offers 'tolvik-cli --sim-chip ')"
else
    echo "fish is not installed: its completion is not checked"
fi

# zsh: the script parses, and its command list and option specs.
if command -v zsh >/dev/null; then
    zsh -n "$zsh_script" || { echo "FAIL the zsh completion does not parse"; failures=$((failures + 1)); }
fi
same "zsh commands" "$want_commands" "$(awk '/commands=\(/ { on = 1; next } on && /^ *\)/ { on = 0 }
    on' "$zsh_script" | grep -oE "^ *'[a-z-]+:" | tr -d " ':" | sorted)"
same "zsh options" "$want_options" "$(grep -oE -- "\{-[A-Za-z],--[a-z-]+\}|'\*?--[a-z-]+[=[]" "$zsh_script" |
    tr -d "{}'*=[" | tr ',' ' ' | sorted)"
same "zsh parts" "$want_parts" "$(grep -oE -- "--sim-chip=[^(]*\([^)]*\)" "$zsh_script" |
    sed -E 's/.*\(//; s/\)//' | sorted)"

if [ "$failures" -ne 0 ]; then
    echo "$failures list(s) differ from the help"
    exit 1
fi
echo "help, manual page and completions list the same commands and options"
