# fish completion for sorvane(1).
#
# Everything offered comes from the installed sorvane (`sorvane __complete`): its commands,
# their actions and options and what each option's value is, from the one declaration its
# parser and help are made of; and category ids, item numbers and the IDs of what is in the
# Trash, from its catalog, the last saved scan and the clean history. It runs the sorvane on
# PATH, never a path typed on the command line being completed.

# What `sorvane __complete WHAT...` offers: one "value<TAB>description" line each.
function __sorvane_values
    command sorvane __complete $argv 2>/dev/null
end

function __sorvane_no_command
    test (count (commandline -opc)) -eq 1
end

# Prints what KIND offers for the current word, "value<TAB>description" a line, leaving out
# the words after KIND.
function __sorvane_offer
    set -l kind $argv[1]
    set -l given $argv[2..]
    set -l current (commandline -ct)
    switch $kind
        case folders
            __fish_complete_directories $current
        case files
            __fish_complete_path $current
        case categories risks items restorable exclusions commands
            for line in (__sorvane_values $kind)
                set -l value (string split -f1 \t -- $line)
                contains -- $value $given; or echo $line
            end
    end
end

# Everything the current word can be after `sorvane COMMAND`.
function __sorvane_complete
    set -l words (commandline -opc)
    set -l command $words[2]
    set -l first 3
    set -l operands (command sorvane __complete operands $command 2>/dev/null); or return
    set -l action
    if test "$operands" = actions
        if test (count $words) -eq 2
            if string match -q -- '-*' (commandline -ct)
                echo --help\tshow this help
            else
                __sorvane_values actions $command
            end
            return
        end
        set action $words[3]
        set first 4
        set operands (command sorvane __complete operands $command $action 2>/dev/null); or return
    end
    set -l names
    set -l kinds
    for line in (__sorvane_values options $command $action)
        set -l fields (string split \t -- $line)
        set -a names $fields[1]
        set -a kinds $fields[2]
    end
    # The value of the option before.
    if test (count $words) -ge $first
        set -l before (contains -i -- $words[-1] $names)
        and test $kinds[$before] != flag
        and begin
            __sorvane_offer $kinds[$before]
            return
        end
    end
    # The operands given already, which are not offered again; after "--", no options.
    set -l given
    set -l ended 0
    for i in (seq $first (count $words))
        set -l word $words[$i]
        if test $ended -eq 0
            if test "$word" = --
                set ended 1
                continue
            end
            set -l before (contains -i -- $words[(math $i - 1)] $names)
            and test $kinds[$before] != flag
            and continue
            string match -q -- '-*' $word; and continue
        end
        set -a given $word
    end
    if test $ended -eq 0; and string match -q -- '-*' (commandline -ct)
        for line in (__sorvane_values options $command $action)
            set -l fields (string split \t -- $line)
            echo $fields[1]\t$fields[4]
        end
        test "$operands" = files; and echo --\tpaths follow
        return
    end
    if test "$operands" = commands
        test (count $words) -ge $first; and return
        set -a given help
    end
    __sorvane_offer $operands $given
end

complete -c sorvane -f
complete -c sorvane -n __sorvane_no_command -s h -l help -d 'Show the help'
complete -c sorvane -n __sorvane_no_command -s V -l version -d 'Show the version'
complete -c sorvane -n __sorvane_no_command -a '(__sorvane_values commands)'
complete -c sorvane -n 'not __sorvane_no_command' -k -a '(__sorvane_complete)'
