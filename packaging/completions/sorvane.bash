# bash completion for sorvane(1)                             -*- shell-script -*-
#
# Everything offered comes from the installed sorvane (`sorvane __complete`): its commands,
# their actions and options and what each option's value is, from the one declaration its
# parser and help are made of; and category ids, item numbers and the IDs of what is in the
# Trash, from its catalog, the last saved scan and the clean history. It runs the sorvane on
# PATH, never a path typed on the command line being completed.

# Prints the first field of what `sorvane __complete WHAT...` offers, one a line.
_sorvane_values() {
    command sorvane __complete "$@" 2>/dev/null | cut -f1
}

# Completes the current word as KIND says (what `__complete` names a value or an operand),
# leaving out the words in the array _sorvane_given.
_sorvane_offer() {
    local kind=$1 value values=()
    case $kind in
    folders)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        ;;
    files)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        ;;
    exclusions)
        # Matched by hand: compgen -W would expand the "~" the entries begin with.
        while IFS= read -r value; do
            [[ $value == "$cur"* ]] && COMPREPLY+=("$value")
        done < <(_sorvane_values exclusions)
        ;;
    categories | risks | items | restorable | commands)
        while IFS= read -r value; do
            [[ -n ${_sorvane_given[$value]-} ]] || values+=("$value")
        done < <(_sorvane_values "$kind")
        mapfile -t COMPREPLY < <(compgen -W "${values[*]}" -- "$cur")
        ;;
    esac
}

_sorvane() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-h --help -V --version' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$(_sorvane_values commands)" -- "$cur")
        fi
        return 0
    fi

    local command=${COMP_WORDS[1]} action= first=2 operands
    operands=$(command sorvane __complete operands "$command" 2>/dev/null) || return 0
    # A command with actions (exclude add): the word after it is the action.
    if [[ $operands == actions ]]; then
        if ((COMP_CWORD == 2)); then
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '--help' -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -W "$(_sorvane_values actions "$command")" -- "$cur")
            fi
            return 0
        fi
        action=${COMP_WORDS[2]} first=3
        operands=$(command sorvane __complete operands "$command" "$action" 2>/dev/null) || return 0
    fi

    # The options, each with what its value is.
    local -A kinds=()
    local name kind repeat help
    while IFS=$'\t' read -r name kind repeat help; do
        kinds[$name]=$kind
    done < <(command sorvane __complete options "$command" ${action:+"$action"} 2>/dev/null)

    local -A _sorvane_given=()
    if ((COMP_CWORD > first)) && [[ -n ${kinds[$prev]-} && ${kinds[$prev]} != flag ]]; then
        _sorvane_offer "${kinds[$prev]}"
        return 0
    fi

    # The operands given already, which are not offered again; after "--", no options.
    local i ended=
    for ((i = first; i < COMP_CWORD; i++)); do
        [[ -z $ended && ${COMP_WORDS[i]} == -- ]] && ended=1 && continue
        [[ -z $ended && -n ${kinds[${COMP_WORDS[i - 1]}]-} && ${kinds[${COMP_WORDS[i - 1]}]} != flag ]] && continue
        [[ -z $ended && ${COMP_WORDS[i]} == -* ]] && continue
        _sorvane_given[${COMP_WORDS[i]}]=1
    done
    if [[ $cur == -* && -z $ended ]]; then
        local options="${!kinds[*]}"
        [[ $operands == files ]] && options+=' --'
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    # `help` takes one command.
    [[ $operands == commands ]] && ((COMP_CWORD > first)) && return 0
    [[ $operands == commands ]] && _sorvane_given[help]=1
    _sorvane_offer "$operands"
    return 0
}

complete -F _sorvane sorvane
