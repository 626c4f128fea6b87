# bash completion for sorvane(1)                             -*- shell-script -*-
#
# Category ids, item numbers and the IDs of what is in the Trash come from the installed sorvane (`sorvane __complete`), so
# they follow its catalog, the last saved scan and the clean history. It runs the sorvane on PATH, never a
# path typed on the command line being completed.

# Prints the values `sorvane __complete WHAT` offers, one a line.
_sorvane_values() {
    command sorvane __complete "$1" 2>/dev/null | cut -f1
}

_sorvane() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands='scan list clean size history restore exclude help'
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '-h --help -V --version' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return 0
    fi

    local options=
    case ${COMP_WORDS[1]} in
    help)
        ((COMP_CWORD == 2)) &&
            mapfile -t COMPREPLY < <(compgen -W 'scan list clean size history restore exclude' -- "$cur")
        return 0
        ;;
    scan)
        case $prev in
        --min-size) return 0 ;;
        --root | --exclude)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0
            ;;
        esac
        options='--min-size --root --exclude --json --help'
        ;;
    list)
        options='--json --help'
        ;;
    history)
        [[ $prev == --days ]] && return 0
        options='--json --days --help'
        ;;
    exclude)
        if ((COMP_CWORD == 2)); then
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '--help' -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -W 'add remove list' -- "$cur")
            fi
            return 0
        fi
        case ${COMP_WORDS[2]} in
        add)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            ;;
        remove)
            # Matched by hand: compgen -W would expand the "~" the entries begin with.
            local entry
            while IFS= read -r entry; do
                [[ $entry == "$cur"* ]] && COMPREPLY+=("$entry")
            done < <(_sorvane_values exclusions)
            ;;
        list)
            mapfile -t COMPREPLY < <(compgen -W '--json --help' -- "$cur")
            ;;
        esac
        return 0
        ;;
    restore)
        options='--help'
        if [[ $cur != -* ]]; then
            # What is in the Trash still, less the IDs already given.
            local -A given=()
            local i id ids=()
            for ((i = 2; i < COMP_CWORD; i++)); do
                given[${COMP_WORDS[i]}]=1
            done
            while read -r id; do
                [[ -n ${given[$id]-} ]] || ids+=("$id")
            done < <(_sorvane_values restorable)
            mapfile -t COMPREPLY < <(compgen -W "${ids[*]}" -- "$cur")
            return 0
        fi
        ;;
    clean)
        case $prev in
        --category)
            mapfile -t COMPREPLY < <(compgen -W "$(_sorvane_values categories)" -- "$cur")
            return 0
            ;;
        --risk)
            mapfile -t COMPREPLY < <(compgen -W 'safe review careful' -- "$cur")
            return 0
            ;;
        --older-than) return 0 ;;
        esac
        options='--category --risk --older-than --yes --allow-stale --json --help'
        if [[ $cur != -* ]]; then
            # The saved scan's item numbers, less the ones already given.
            local -A given=()
            local i
            for ((i = 2; i < COMP_CWORD; i++)); do
                case ${COMP_WORDS[i - 1]} in
                --category | --risk | --older-than) continue ;;
                esac
                [[ ${COMP_WORDS[i]} =~ ^[0-9]+$ ]] && given[${COMP_WORDS[i]}]=1
            done
            local number numbers=()
            while read -r number; do
                [[ -n ${given[$number]-} ]] || numbers+=("$number")
            done < <(_sorvane_values items)
            mapfile -t COMPREPLY < <(compgen -W "${numbers[*]}" -- "$cur")
            return 0
        fi
        ;;
    size)
        local i
        for ((i = 2; i < COMP_CWORD; i++)); do
            [[ ${COMP_WORDS[i]} == -- ]] && break
        done
        if [[ $cur == -* ]] && ((i == COMP_CWORD)); then
            mapfile -t COMPREPLY < <(compgen -W '--json --help --' -- "$cur")
        else
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        fi
        return 0
        ;;
    *)
        return 0
        ;;
    esac
    [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
}

complete -F _sorvane sorvane
