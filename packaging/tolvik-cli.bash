# bash completion for tolvik-cli

_tolvik_cli_add() {
    # Adds the lines that the command "$@" prints to the offers.
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <("$@")
}

_tolvik_cli_files() {
    # $1: the word so far; $2: "hex" to offer only HEX files (and folders).
    compopt -o filenames 2>/dev/null
    if [[ ${2-} == hex ]]; then
        _tolvik_cli_add compgen -d -- "$1"
        _tolvik_cli_add compgen -f -X '!*.[hH][eE][xX]' -- "$1"
    else
        _tolvik_cli_add compgen -f -- "$1"
    fi
}

# The parts as users type them; tolvik-cli parts lists them with their sizes.
_tolvik_cli_parts='870 871 872 873 874 876 877 873a 874a 876a 877a 882 883 884 886 887 87 88 627a 628a 648a 84a'

_tolvik_cli_value() {
    # Completes the value of option $1 from the word so far, $2.
    case $1 in
    --device) _tolvik_cli_add compgen -W "auto $_tolvik_cli_parts" -- "$2" ;;
    --sim-chip) _tolvik_cli_add compgen -W "$_tolvik_cli_parts" -- "$2" ;;
    --timing) _tolvik_cli_add compgen -W 'spec fast' -- "$2" ;;
    --bit-delay) ;; # a number of microseconds: nothing to offer
    --port) _tolvik_cli_add compgen -W '1 2' -- "$2" ;;
    --host) _tolvik_cli_add compgen -W 'lpt gpio ftdi' -- "$2" ;;
    --backend) _tolvik_cli_add compgen -W 'auto ppdev direct sim none' -- "$2" ;;
    --sim-fault)
        _tolvik_cli_add compgen -W 'absent1 absent0 stuck: noise: slow: protected mix' -- "$2"
        # stuck:, noise: and slow: go on with a number.
        [[ ${COMPREPLY[*]} == *: ]] && compopt -o nospace 2>/dev/null
        ;;
    --board)
        # The presets and the user's board files, as the program lists them,
        # and paths.
        _tolvik_cli_add compgen -W "$("${COMP_WORDS[0]}" boards 2>/dev/null |
            awk '/^  [^ ]/ && $1 != "none" { print $1 }')" -- "$2"
        _tolvik_cli_files "$2"
        ;;
    --wiring) ;; # a list of SIGNAL=PIN: nothing to offer
    --sim-load) _tolvik_cli_files "$2" hex ;;
    --trace | --vcd | --sim-dump) _tolvik_cli_files "$2" ;;
    *) return 1 ;;
    esac
    return 0
}

_tolvik_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    local commands='program erase reset read verify blank-check id boards pins parts'
    local options='--device -F --force --exact --keep-eeprom --host --port --board --wiring --backend
        --timing --bit-delay
        --trace --vcd -q --quiet -v --verbose -h --help --version --sim-load --sim-dump
        --sim-fault --sim-chip --virtual-time'
    COMPREPLY=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

    # bash splits "--device=877a" into "--device", "=" and "877a".
    if [[ $cur == = ]]; then
        _tolvik_cli_value "$prev" "" && return 0
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        _tolvik_cli_value "${COMP_WORDS[COMP_CWORD - 2]}" "$cur" && return 0
    elif _tolvik_cli_value "$prev" "$cur"; then
        return 0
    fi

    # The command, and how many words have followed it, skipping options
    # and their values.
    local i word command="" after=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        --device | --host | --port | --board | --wiring | --backend | --timing | --bit-delay | --trace | \
            --vcd | --sim-load | --sim-dump | --sim-fault | --sim-chip)
            if [[ ${COMP_WORDS[i + 1]-} == = ]]; then i=$((i + 2)); else i=$((i + 1)); fi
            ;;
        -*) ;;
        *) if [[ -z $command ]]; then command=$word; else after=$((after + 1)); fi ;;
        esac
    done

    if [[ $cur == -* ]]; then
        _tolvik_cli_add compgen -W "$options" -- "$cur"
    elif [[ -z $command ]]; then
        _tolvik_cli_add compgen -W "$commands" -- "$cur"
    elif [[ $command == pins ]]; then
        _tolvik_cli_add compgen -W 'vpp=on vpp=off vdd=on vdd=off clock=1 clock=0 data=1 data=0' \
            -- "$cur"
    elif ((after == 0)); then
        case $command in
        program | verify) _tolvik_cli_files "$cur" hex ;;
        read) _tolvik_cli_files "$cur" ;;
        esac
    fi
    return 0
}

complete -F _tolvik_cli tolvik-cli
