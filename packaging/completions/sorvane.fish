# fish completion for sorvane(1).
#
# Category ids, item numbers and the IDs of what is in the Trash come from the installed sorvane (`sorvane __complete`), so
# they follow its catalog, the last saved scan and the clean history. It runs the sorvane on PATH, never a
# path typed on the command line being completed.

# What `sorvane __complete WHAT` offers: one "value<TAB>description" line each.
function __sorvane_values
    command sorvane __complete $argv[1] 2>/dev/null
end

# The values of `sorvane __complete WHAT` (the saved scan's item numbers, the IDs of what
# is in the Trash) that are not on the command line yet.
function __sorvane_unused
    set -l given (commandline -opc)
    for line in (__sorvane_values $argv[1])
        set -l number (string split -f1 \t -- $line)
        contains -- $number $given; or echo $line
    end
end

# True when the command being completed is COMMAND (the first word after sorvane).
function __sorvane_command_is
    set -l words (commandline -opc)
    test (count $words) -ge 2; and test "$words[2]" = $argv[1]
end

function __sorvane_no_command
    test (count (commandline -opc)) -eq 1
end

complete -c sorvane -f

complete -c sorvane -n __sorvane_no_command -s h -l help -d 'Show the help'
complete -c sorvane -n __sorvane_no_command -s V -l version -d 'Show the version'
complete -c sorvane -n __sorvane_no_command -a scan -d 'Scan for the space developer tools take'
complete -c sorvane -n __sorvane_no_command -a list -d 'Show the findings of the last saved scan'
complete -c sorvane -n __sorvane_no_command -a clean -d 'Remove chosen findings of the saved scan'
complete -c sorvane -n __sorvane_no_command -a size -d 'Measure paths'
complete -c sorvane -n __sorvane_no_command -a history -d 'Show what earlier cleans did'
complete -c sorvane -n __sorvane_no_command -a restore -d 'Put back what a clean moved to the Trash'
complete -c sorvane -n __sorvane_no_command -a exclude -d 'Keep folders out of scans and cleans'
complete -c sorvane -n __sorvane_no_command -a help -d 'Show the help of a command'

complete -c sorvane -n '__sorvane_command_is help; and test (count (commandline -opc)) -eq 2' \
    -a 'scan list clean size history restore exclude'

complete -c sorvane -n 'not __sorvane_no_command; and not __sorvane_command_is help' \
    -s h -l help -d 'Show the help'

complete -c sorvane -n '__sorvane_command_is scan' -l min-size -x \
    -d 'Leave out items smaller than this many megabytes'
complete -c sorvane -n '__sorvane_command_is scan' -l root -x -a '(__fish_complete_directories)' \
    -d 'Search this folder for projects'
complete -c sorvane -n '__sorvane_command_is scan' -l exclude -x -a '(__fish_complete_directories)' \
    -d 'Leave this path or pattern out of this scan'
complete -c sorvane -n '__sorvane_command_is scan' -l json -d 'Print the report as JSON'

complete -c sorvane -n '__sorvane_command_is list' -l json -d 'Print the saved report as JSON'
complete -c sorvane -n '__sorvane_command_is history' -l json -d 'Print the cleans as JSON'
complete -c sorvane -n '__sorvane_command_is history' -l days -x -d 'Only cleans of the last N days'
complete -c sorvane -n '__sorvane_command_is restore' -k -a '(__sorvane_unused restorable)'

# True when `exclude` has no action yet, or has the action ACTION.
function __sorvane_exclude_action
    set -l words (commandline -opc)
    test (count $words) -ge 2; and test "$words[2]" = exclude; or return 1
    if test (count $argv) -eq 0
        test (count $words) -eq 2
    else
        test (count $words) -ge 3; and test "$words[3]" = $argv[1]
    end
end
complete -c sorvane -n __sorvane_exclude_action -a add -d 'Keep these folders out'
complete -c sorvane -n __sorvane_exclude_action -a remove -d 'No longer keep these out'
complete -c sorvane -n __sorvane_exclude_action -a list -d 'Show what is kept out'
complete -c sorvane -n '__sorvane_exclude_action add' -x -a '(__fish_complete_directories)'
complete -c sorvane -n '__sorvane_exclude_action remove' -k -a '(__sorvane_unused exclusions)'
complete -c sorvane -n '__sorvane_exclude_action list' -l json -d 'Print the entries as JSON'

complete -c sorvane -n '__sorvane_command_is clean' -l category -x \
    -a '(__sorvane_values categories)' -d 'Every finding of this category'
complete -c sorvane -n '__sorvane_command_is clean' -l risk -x -a 'safe review careful' \
    -d 'Only findings of at most this risk'
complete -c sorvane -n '__sorvane_command_is clean' -l older-than -x \
    -d 'Only findings unused for at least this many days'
complete -c sorvane -n '__sorvane_command_is clean' -l yes -d 'Clean without asking'
complete -c sorvane -n '__sorvane_command_is clean' -l allow-stale \
    -d 'Use a saved scan older than 7 days'
complete -c sorvane -n '__sorvane_command_is clean' -l json -d 'Print JSON'
complete -c sorvane -n '__sorvane_command_is clean' -k -a '(__sorvane_unused items)'

complete -c sorvane -n '__sorvane_command_is size' -l json -d 'Print JSON with exact byte counts'
complete -c sorvane -n '__sorvane_command_is size' -F
