// The declaration of every command: what its help, the parser and the shell completions
// are made of.
//
// Adding a command is one entry in the table below plus its code: declare
// `int nameCommand(const ParsedArguments&)` in Cli.h, write it in NameCommand.cpp (added to
// cli/CMakeLists.txt), and give the entry its name, operands, one-line summary, description
// (lines of at most 80 columns), options and examples. `sorvane --help`, `sorvane help
// NAME`, `sorvane NAME --help`, the checks of every option's value and the completions of
// bash, zsh and fish (which ask `sorvane __complete`) then follow by themselves. Add the
// command's synopsis to the manual page (packaging/man/sorvane.1.scd), where a test checks
// that it matches, and to the README.

#include "Cli.h"
#include "CommandLine.h"

namespace sorvane::cli {

namespace {

// --json, as every command that has it writes it.
Option json(std::string_view help) {
    // The empty value text and ValueKind::none make this a flag. The fields not given here keep
    // their defaults: not repeatable, no noun, a `most` of 0. `help` is a parameter because each
    // command prints something different as JSON. Option holds only views, so the text passed in
    // must outlive the table; the callers below pass string literals, which live as long as the
    // program, while a temporary std::string would leave a dangling view. The `list` action of
    // `exclude` refers to this option by its name, so a rename here has to be made there as well.
    return {"--json", "", ValueKind::none, help};
}

// What a scan takes, as `scan` and `browse` declare it, before `more`.
std::vector<Option> withScanOptions(std::vector<Option> more) {
    // These entries are positional, in the order of Option's fields: name, value, kind, help,
    // repeatable, noun, most. The largest --min-size is 2^43 - 1, which times 2^20 gives 2^63 -
    // 2^20 and fits a signed 64-bit integer; 2^43 itself would give 2^63, one more than fits. The
    // shift starts from std::int64_t{1} because a 32-bit int cannot be shifted by 43. `most` stays
    // 0 for --root and --exclude, since only count and decimal options use it. The default of 10
    // is help text only: Option has no field for a default, so a change to the default means
    // changing this sentence too.
    std::vector<Option> options{
        {"--min-size", "MB", ValueKind::count,
         "leave out items under this many megabytes (default 10)", false,
         "a whole number of megabytes",
         // Keeps megabytes × 2^20 within 64 bits.
         (std::int64_t{1} << 43) - 1},
        {"--root", "DIR", ValueKind::folder,
         "search this folder for projects instead of the usual ones (repeatable)", true,
         "a folder"},
        {"--exclude", "PATTERN", ValueKind::path,
         "leave out this path or pattern too, for this scan (repeatable)", true,
         "a path or a pattern"},
    };
    // Appending keeps the three shared options first and the command's own after them, in the
    // order given: `scan` ends up with --min-size, --root, --exclude, --json, and `browse` with
    // the same three, then --saved and --rescan. An empty `more` adds nothing. Names are not
    // compared here, so an option in `more` must not reuse one of the three names, or the command
    // would declare it twice. The elements are copied, but they hold views, so the text itself is
    // not.
    options.insert(options.end(), more.begin(), more.end());
    // Each call builds a new vector, so `scan` and `browse` own separate lists made from the same
    // three declarations. An edit to a shared option therefore reaches both commands, while what
    // one command passes as `more` stays with it.
    return options;
}

} // namespace

// Gives access to one table that is built on the first call and then shared. Entries use
// designated initializers, which must follow the order of Command's fields; a field left out takes
// its default, so `scan`, without operands, gets OperandKind::none. `run` defaults to a null
// pointer, so a new entry must set it, as every entry here does. A command with actions, such as
// `exclude`, leaves its own operands empty and describes them per action. An action names its
// options by their text, which must match an option of the same command: --json belongs to
// `exclude list`, not to `add` or `remove`.
const std::vector<Command>& commands() {
    static const std::vector<Command> all{
        {
            .name = "scan",
            .summary = "Scan for space developer tools take, and save the report.",
            .description =
                "Scans the home folder for space that developer tools take, prints what it\n"
                "found and saves the report for `sorvane list` and `sorvane clean`. Nothing is\n"
                "changed. What `sorvane exclude` lists is never walked, measured or listed.\n",
            .options = withScanOptions({json("print the report as JSON instead of a table")}),
            .examples =
                {
                    {"scan", "scan the home folder and list what can be reclaimed"},
                    {"scan --min-size 500 --root ~/work",
                     "only items of 500 MB or more, and projects under ~/work only"},
                    {"scan --exclude '~/work/**/node_modules' --json",
                     "leave every node_modules under ~/work out, and print JSON"},
                },
            .run = scanCommand,
        },
        {
            .name = "browse",
            .summary = "Browse, tick and clean findings in a full-screen terminal view.",
            .description =
                "Shows what a scan found in a full-screen terminal view: the categories by\n"
                "section with their sizes, each category's findings and each finding's\n"
                "details. Tick items, review them and clean them there, each behind the same\n"
                "safety checks as `sorvane clean`. It opens the saved scan when it is fresh\n"
                "(at most 7 days old, made without scan options) and scans otherwise; ? shows\n"
                "the keys. On a terminal, `sorvane` alone opens it.\n",
            .options = withScanOptions({
                {"--saved", "", ValueKind::none, "open the saved scan, however old"},
                {"--rescan", "", ValueKind::none, "scan, even when the saved scan is fresh"},
            }),
            .examples =
                {
                    {"browse", "browse the saved scan, or a new one"},
                    {"browse --rescan --root ~/work",
                     "scan the projects under ~/work, then browse"},
                },
            .run = browseCommand,
        },
        {
            .name = "list",
            .summary = "Show the findings of the last saved scan, numbered.",
            .description =
                "Shows the findings of the last saved scan, numbered as `sorvane clean` takes\n"
                "them.\n",
            .options = {json("print the saved report as JSON")},
            .examples =
                {
                    {"list", "the saved scan's findings, numbered"},
                    {"list | grep node_modules", "a pipe gets every row whole"},
                },
            .run = listCommand,
        },
        {
            .name = "clean",
            .operands = "[N...]",
            .operandKind = OperandKind::itemNumbers,
            .operandHelp = "item numbers as `sorvane list` shows them",
            .summary = "Remove chosen findings of the saved scan, safely.",
            .description =
                "Removes findings of the saved scan, one at a time, each behind the safety\n"
                "checks. Without --yes it shows its plan and, on a terminal, asks first.\n",
            .options =
                {
                    {"--category", "ID", ValueKind::category,
                     "every finding of this category (repeatable)", true, "a category id"},
                    {"--risk", "R", ValueKind::risk,
                     "only findings of at most this risk: safe, review or careful", false,
                     "a risk: safe, review or careful"},
                    {"--older-than", "DAYS", ValueKind::decimal,
                     "only findings unused for at least this many days", false, "a number of days",
                     // About 270 years: the cutoff date of any larger count is outside
                     // what a date holds.
                     100'000},
                    {"--yes", "", ValueKind::none, "clean without asking"},
                    {"--allow-stale", "", ValueKind::none, "use a saved scan older than 7 days"},
                    json("print one JSON object per outcome and a summary"),
                },
            .examples =
                {
                    {"clean 3 7", "show what items 3 and 7 would free, and ask"},
                    {"clean --risk safe --older-than 30 --yes",
                     "clean every safe finding unused for 30 days, without asking"},
                    {"clean --category npm-cache --json", "the npm cache, outcomes as JSON"},
                },
            .run = cleanCommand,
        },
        {
            .name = "size",
            .operands = "PATH...",
            .operandKind = OperandKind::paths,
            .summary = "Measure paths: size on disk and what removing each frees.",
            .description =
                "Measures each path: the space it takes on disk, what removing it alone would\n"
                "free, its file count, the items that could not be read and its newest "
                "file\u2019s\n"
                "modification time. A hard-linked file counts once. Paths that begin with "
                "\u201C-\u201D\n"
                "go after \u201C--\u201D.\n\n"
                "What removing a path frees depends on its file system. On btrfs, bcachefs and\n"
                "XFS with reflinks, files can share storage (cp makes reflinked copies there,\n"
                "and package managers such as pnpm clone files from their store): a file frees\n"
                "only the blocks it shares with no other file, and a file and its copy inside\n"
                "the same path count as shared, so the figure is a floor, like the Exclusive\n"
                "column of \u201Cbtrfs filesystem du\u201D; a small file that btrfs keeps inline\n"
                "in its metadata frees its length, not a block. Telling shared blocks apart\n"
                "means opening every file and reading its extent map. Measured on trees whose\n"
                "every file was reflinked, with the files cached, that takes about 5 times as\n"
                "long as sizes alone on btrfs, on any number of cores; on XFS about 4 times on\n"
                "one core, but no less time on more (XFS looks up each shared extent under a\n"
                "lock of its allocation group), so about 8 times on two cores and 14 on four.\n"
                "Read from disk, it takes about 1.5 times as long on btrfs and 2 on XFS. On\n"
                "other file systems a file frees all of its blocks, unless it has hard links\n"
                "outside the path, and nothing more is read.\n",
            .options = {json("print one object keyed by path, with exact byte counts and the "
                             "storage each path shares with files outside it")},
            .examples =
                {
                    {"size ~/.cache ~/work/app/node_modules",
                     "what each takes, and what removing it alone frees"},
                    {"size --json -- ~/work/app/target",
                     "exact byte counts, as JSON; paths after --"},
                },
            .run = sizeCommand,
        },
        {
            .name = "history",
            .summary = "Show what earlier cleans did and freed, newest first.",
            .description =
                "Shows what earlier cleans did, newest first: each clean with its items and\n"
                "what it freed, from the command line and the app alike. An item still in the\n"
                "Trash shows the ID that `sorvane restore` takes to put it back.\n",
            .options =
                {
                    json("print the cleans as JSON"),
                    {"--days", "N", ValueKind::count, "only cleans of the last N days", false,
                     "a whole number of days", 2'147'483'647},
                },
            .examples = {{"history --days 7", "the cleans of the last week"}},
            .run = historyCommand,
        },
        {
            .name = "restore",
            .operands = "ID...",
            .operandKind = OperandKind::restoreIDs,
            .summary = "Put items that a clean moved to the Trash back where they were.",
            .description =
                "Puts items that earlier cleans moved to the Trash back where they were, by the\n"
                "IDs `sorvane history` shows. An item stays in the Trash when something else is\n"
                "in its place, when the folder that held it is gone, when it is no longer in\n"
                "the Trash, or when what is in the Trash under its name is not what the clean\n"
                "moved there.\n",
            .examples = {{"restore 3f2a9c01", "put back the item that history shows as 3f2a9c01"}},
            .run = restoreCommand,
        },
        {
            .name = "exclude",
            .summary = "Keep folders out of every scan and clean, or list what is kept out.",
            .description =
                "Keeps folders and files out of every scan and every clean, the app's too. A\n"
                "path keeps out itself and everything under it; a pattern matches paths, with *\n"
                "within one name and ** across folders (~/work/**/node_modules), and keeps out\n"
                "what it matches. The list is a plain file, one entry a line, that may be\n"
                "edited by hand: $XDG_CONFIG_HOME/sorvane/exclusions\n"
                "(~/.config/sorvane/exclusions). While it is there and cannot be read, no clean\n"
                "starts.\n",
            .options = {json("print the entries as JSON (with list)")},
            .actions =
                {
                    {"add", "PATH|PATTERN...", OperandKind::folders,
                     "keep these out of scans and cleans"},
                    {"remove", "PATH|PATTERN...", OperandKind::exclusions,
                     "no longer keep these out"},
                    {"list", "", OperandKind::none, "show what is kept out", {"--json"}},
                },
            .examples =
                {
                    {"exclude add ~/work/keep", "scans and cleans leave ~/work/keep alone"},
                    {"exclude add '~/work/**/target'", "every target folder under ~/work"},
                    {"exclude list --json", "the entries, as JSON"},
                },
            .run = excludeCommand,
        },
    };
    // Returned by reference, so callers share the table instead of copying eight commands with
    // their nested vectors. The vector is const and never grows, so a pointer or reference to an
    // entry stays valid until static objects are destroyed at program exit. Bind the result to a
    // const reference: plain `auto` would copy the whole table, and pointers into that copy would
    // last only as long as the copy does.
    return all;
}

} // namespace sorvane::cli
