/*
 * Turns the item numbers and filters of a command line into findings of the saved scan, shows what
 * cleaning them would free, asks for consent, then cleans them and reports the result. choose()
 * yields indexes into the report, CleanRun::start gives the object that plans and cleans, and that
 * object stays alive until the command returns. The sorted indexes, the chosen findings and the
 * plan run in parallel: position k means the same item in each, and the outcomes are matched to
 * item numbers by position too. With --json the plan, each outcome and the summary are objects on
 * lines of their own, while refusals and notices go to standard error.
 */
#include "CleanRun.h"
#include "Cli.h"
#include "ReportTable.h"

#include "clean/Cleaner.h"
#include "model/Findings.h"
#include "model/ScanStore.h"
#include "model/Text.h"
#include "model/TextFormat.h"
#include "platform/Files.h"
#include "platform/Interrupts.h"
#include "platform/Terminal.h"
#include "scan/DiskUsage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <set>
#include <stop_token>

namespace sorvane::cli {

namespace {

using nlohmann::json;

// What the command line chose to clean.
struct CleanOptions {
    // Kept as typed, so that the error about a missing item can quote it; choose() turns them into
    // indexes.
    std::vector<std::string> numbers; // digits
    std::vector<std::string> categories;
    // Unset means no limit; a set value is itself included.
    std::optional<Risk> maxRisk;
    std::optional<double> olderThanDays;
    bool confirmed = false;
    bool allowStale = false;
};

// Gives an object whose one key names the kind of fix, or null when there is none, so a reader of
// the JSON finds the "fix" key either way.
json fixJSON(const std::optional<CleanupFix>& fix) {
    if (!fix)
        return nullptr;
    if (const auto* reveal = std::get_if<CleanupFix::RevealInFinder>(&fix->value))
        return {{"revealInFinder", {{"path", reveal->path}}}};
    if (const auto* show = std::get_if<CleanupFix::ShowProcess>(&fix->value))
        return {{"showProcess", {{"pid", show->process.pid}, {"program", show->process.program}}}};
    // The alternative left after the two tests above. std::get throws std::bad_variant_access for
    // another one, so a new kind of fix needs its own branch here and in fixHint.
    const auto& open = std::get<CleanupFix::OpenApplication>(fix->value);
    return {
        {"openApplication", {{"bundleIdentifier", open.bundleIdentifier}, {"name", open.name}}}};
}

// An indent of -1 keeps the whole value on one line, which lets the output be read line by line.
// Bytes that are not valid UTF-8, as a path may hold, become U+FFFD; the library's default is to
// throw on them.
std::string dumpJSON(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct Choice {
    std::vector<std::size_t> indexes; // into the report's findings, in report order
};

// The findings the options choose; throws ArgumentError for numbers or categories that
// are not in the report.
Choice choose(const ScanReport& report, const CleanOptions& options, Date now) {
    const std::size_t count = report.findings.size();
    // A set, so that an item named twice, or by number and by category, is chosen once, and the
    // indexes come out in report order: "3 1 3" gives 0 and 2.
    std::set<std::size_t> chosen;
    for (const std::string& given : options.numbers) {
        // Digits, as the command line checked; too many of them are no item either.
        std::uint64_t number = 0;
        const auto [end, error] =
            std::from_chars(given.data(), given.data() + given.size(), number);
        // A number too long for 64 bits sets the error and gets the same message as one past the
        // end. Refusing 0 here also keeps the subtraction below from wrapping round.
        if (error != std::errc() || number < 1 || number > count)
            throw ArgumentError("there is no item " + given + " in the saved scan (it has " +
                                std::to_string(count) + (count == 1 ? " item)." : " items)."));
        chosen.insert(static_cast<std::size_t>(number - 1));
    }
    // Checked before anything is matched, so that a mistyped category is an error and not an empty
    // choice.
    for (const std::string& category : options.categories)
        if (!report.category(category))
            throw ArgumentError("unknown category \u201C" + printable(category) +
                                "\u201D. `sorvane list` shows the categories of the saved scan.");
    // Numbers and categories add up: item 3 with a category gives item 3 and the actionable
    // findings of that category. With neither, each actionable finding is a candidate and the
    // filters below do the choosing.
    const bool byCategory = !options.categories.empty();
    const bool byNumber = !options.numbers.empty();
    for (std::size_t i = 0; i < count; ++i) {
        const Finding& f = report.findings[i];
        // Only this loop skips report-only findings. One named by its number is already in the set
        // and stays, so that the plan can say why it is not cleaned.
        if (!f.action.isActionable())
            continue; // a category, risk or age never chooses a report-only finding
        if (byCategory ? std::find(options.categories.begin(), options.categories.end(),
                                   f.categoryID) != options.categories.end()
                       : !byNumber)
            chosen.insert(i);
    }
    Choice choice;
    // Risk and age narrow whatever was chosen, items named by number included: such an item is
    // dropped without an error when it does not pass.
    for (std::size_t i : chosen) {
        const Finding& f = report.findings[i];
        if (options.maxRisk && f.risk > *options.maxRisk)
            continue;
        if (options.olderThanDays) {
            // Days may be fractional: 1.5 becomes 129600 seconds, which is then cast to the
            // resolution of Date. Activity exactly at the cutoff still passes, and 0 days puts the
            // cutoff at now.
            const auto cutoff =
                now - std::chrono::duration_cast<Date::duration>(
                          std::chrono::duration<double>(*options.olderThanDays * 86400.0));
            if (!f.lastActivity || *f.lastActivity > cutoff)
                continue; // undated findings never count as unused
        }
        choice.indexes.push_back(i);
    }
    return choice;
}

} // namespace

// Ends with exitUsage for a bad choice, exitFailure when the clean cannot start or leaves some
// item not fully cleaned, and exitInterrupted when it was stopped or its output was lost. A
// declined question, a missing --yes and an empty match are all exitOK.
int cleanCommand(const ParsedArguments& arguments) {
    const bool asJSON = arguments.has("--json");
    CleanOptions options;
    options.categories = arguments.values("--category");
    if (const auto risk = arguments.value("--risk"))
        options.maxRisk = riskFromLabel(*risk);
    options.olderThanDays = arguments.decimal("--older-than");
    options.confirmed = arguments.has("--yes");
    options.allowStale = arguments.has("--allow-stale");
    for (const std::string& argument : arguments.operands) {
        // Item numbers are digits, as `sorvane list` shows them.
        const bool digits = !argument.empty() && std::ranges::all_of(argument, [](char c) {
            return c >= '0' && c <= '9';
        });
        // all_of is true for an empty string, hence the separate test for one above: an empty
        // argument is refused like any other that is not a number.
        if (!digits)
            return usageError("clean",
                              "unexpected argument \u201C" + printable(argument) +
                                  "\u201D: give item numbers as `sorvane list` shows them.");
        options.numbers.push_back(argument);
    }
    // Without this test a bare `sorvane clean` would choose every actionable finding, because
    // choose() takes the lack of numbers and categories as no restriction. "--older-than 0" does
    // count as a choice, since the optional is set.
    if (options.numbers.empty() && options.categories.empty() && !options.maxRisk &&
        !options.olderThanDays) {
        std::cerr << "Nothing chosen: give item numbers, --category, --risk or --older-than.\n";
        return exitUsage;
    }

    const std::optional<ScanReport> loaded = loadSavedReport();
    if (!loaded)
        return exitFailure;
    const ScanReport& report = *loaded;
    const Date now = std::chrono::system_clock::now();
    // Age is judged before the choice is made, so for an old scan this message comes first even
    // when an item number is wrong too.
    if (!options.allowStale && report.isStale(now)) {
        std::cerr << "The saved scan is more than 7 days old. Run `sorvane scan` again, or pass "
                     "--allow-stale.\n";
        return exitFailure;
    }

    Choice choice;
    try {
        choice = choose(report, options, now);
    } catch (const ArgumentError& error) {
        return usageError("clean", error.message());
    }

    const std::string home = platform::homeFolder();
    // Holds the run, and with it the clean lock, until this function returns. The lock is
    // therefore also held while the question below waits for an answer.
    auto started = CleanRun::start(home);
    if (const auto* refusal = std::get_if<std::string>(&started)) {
        std::cerr << *refusal << "\n";
        return exitFailure;
    }
    CleanRun& cleaner = *std::get<std::unique_ptr<CleanRun>>(started);
    // Cleaned in the order that frees what the plan promises; the numbers go with them.
    std::ranges::stable_sort(choice.indexes, {}, [&report](std::size_t i) {
        // The sort is stable, so items of the same step keep their report order. It has to come
        // before the findings are copied out, or plan and outcomes would no longer line up with
        // these indexes.
        return Cleaner::cleaningStep(report.findings[i]);
    });
    std::vector<Finding> chosen;
    for (std::size_t i : choice.indexes)
        chosen.push_back(report.findings[i]);
    const auto plan = cleaner.plan(chosen);
    // Only items without a problem count towards the figures shown and asked about. The clean
    // itself still gets the whole of `chosen`.
    std::vector<Finding> passing;
    for (const auto& [finding, problem] : plan)
        if (!problem)
            passing.push_back(finding);
    const std::int64_t frees = totalExclusiveBytes(passing);
    const CleanFigures figures = cleanFigures(passing);

    if (asJSON) {
        json items = json::array();
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const auto& [finding, problem] = plan[k];
            // Adding 1 undoes the subtraction in choose(): index 0 is shown as item 1, the number
            // the user would type.
            items.push_back({{"item", choice.indexes[k] + 1},
                             {"id", finding.id()},
                             {"allocatedBytes", finding.allocatedBytes},
                             {"action", finding.action.summary()},
                             {"problem", problem ? json(*problem) : json(nullptr)}});
        }
        // Printed for an empty choice too, with an empty "plan" list, so a program reading the
        // output gets an object either way.
        std::cout << dumpJSON({{"plan", items},
                               {"totalExclusiveBytes", frees},
                               {"freedBytes", figures.freedBytes},
                               {"trashedBytes", figures.trashedBytes}})
                  << "\n";
    } else if (chosen.empty()) {
        std::cout << "No finding of the saved scan matches.\n";
    } else {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const auto& [finding, problem] = plan[k];
            // A report-only item's reason is what the checks say under it.
            rows.push_back(
                {std::to_string(choice.indexes[k] + 1),
                 finding.isUnreadable() ? "unknown"
                                        : formatBytes(finding.allocatedBytes, SmallestUnit::byte),
                 finding.action.isActionable() ? finding.action.summary() : "report only",
                 rowTitle(finding), homeRelative(finding.path, home)});
        }
        const std::string table = fitColumns(rows,
                                             {{true, false},
                                              {true, false},
                                              {false, false},
                                              {false, true, 0, 24},
                                              {false, true, 1, 6, true}},
                                             tableWidth());
        // What the checks object to goes on a line of its own under the item: it can be
        // as long as the line.
        std::size_t start = 0;
        // Walks the finished table and the plan side by side to slip each problem in under its
        // row. This counts on fitColumns giving one line, ended by a newline, for each row and in
        // the same order.
        for (const auto& [finding, problem] : plan) {
            const std::size_t end = table.find('\n', start) + 1;
            std::cout << table.substr(start, end - start);
            if (problem)
                std::cout << "    \u2717 " << printable(*problem) << "\n";
            start = end;
        }
        std::cout << "Removing " << (passing.size() == 1 ? "it" : "them") << " frees "
                  << freesText(figures.freedBytes, figures.trashedBytes, SmallestUnit::byte)
                  << ".\n";
    }
    if (chosen.empty())
        return exitOK;

    if (!options.confirmed) {
        // Without a terminal there is nobody to ask, and a question would spoil the JSON. The plan
        // is already printed, so leaving out --yes works as a dry run with status 0.
        if (!platform::isTerminal(0) || asJSON) {
            std::cerr << "Nothing was changed. Pass --yes to clean.\n";
            return exitOK;
        }
        // Asking would be pointless when nothing can be cleaned. With --yes this branch is not
        // reached, and the refused items go to the cleaner with the others.
        if (passing.empty()) {
            std::cerr << "Nothing was changed: the safety checks refuse "
                      << (chosen.size() == 1 ? "the chosen item." : "every chosen item.") << "\n";
            return exitFailure;
        }
        // Items the checks refuse are left alone, so they are not counted here.
        std::cout << "Clean " << passing.size() << (passing.size() == 1 ? " item" : " items")
                  << " (" << formatBytes(frees, SmallestUnit::byte) << ")? [y/N] " << std::flush;
        std::string answer;
        platform::readLine(answer);
        // tolower is undefined for negative values other than EOF, which a plain char may hold for
        // bytes outside ASCII, hence the unsigned char.
        std::transform(answer.begin(), answer.end(), answer.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Anything but "y" or "yes", in either case, declines; an empty line does as well.
        if (answer != "y" && answer != "yes") {
            std::cout << "Nothing was changed.\n";
            return exitOK;
        }
    }

    // Nobody would learn what a clean did whose plan could not even be shown.
    if (!outputWritten()) {
        std::cerr << outputFailure() << ", so the clean stopped.\n";
        // This status also keeps run() from reporting the lost output a second time.
        return exitInterrupted;
    }
    platform::InterruptWatcher interrupts;
    // Ctrl-C stops the clean, and so does an output that can no longer be written: what
    // the rest of the clean did would go unreported.
    std::stop_source stop;
    // Joins two reasons to stop in one token. If an interrupt has already arrived, the callback
    // runs at once, here. It is declared after both sources, so it is destroyed before them.
    const std::stop_callback interrupted(interrupts.token(), [&stop] { stop.request_stop(); });
    bool outputLost = false;
    // Called after each outcome is printed. outputWritten() flushes, so a reader that has left is
    // noticed at that item and not when a buffer happens to fill. The flag makes the first loss
    // final: later calls do nothing.
    const auto checkOutput = [&] {
        if (!outputLost && !outputWritten()) {
            outputLost = true;
            stop.request_stop();
        }
    };
    // Measured after the question, so that the time spent waiting for an answer does not enter the
    // difference. What other programs write or delete during the clean still does.
    const std::int64_t freeBefore = DiskUsage::volumeCapacity(home).second;
    std::size_t succeeded = 0, partial = 0, failed = 0, cancelled = 0;
    std::int64_t trashed = 0;
    std::size_t position = 0;
    const auto outcomes = cleaner.clean(
        chosen, {},
        [&](const CleanupOutcome& outcome) {
            trashed += outcome.trashedBytes;
            // Outcomes are matched to item numbers by counting. This needs one outcome for each
            // chosen finding, in the order of choice.indexes, which is why that list was sorted by
            // cleaning step beforehand.
            const std::size_t item = choice.indexes[position++] + 1;
            // Each outcome lands in exactly one counter. A cancelled item is known only by its
            // message text and the lack of a fix, so rewording that message in the cleaner would
            // make such items count as failed.
            if (outcome.succeeded)
                ++succeeded;
            else if (outcome.partial)
                ++partial;
            else if (outcome.message == "cancelled" && !outcome.fix)
                ++cancelled;
            else
                ++failed;
            if (asJSON) {
                json line{{"id", outcome.id()},
                          {"item", item},
                          {"succeeded", outcome.succeeded},
                          {"partial", outcome.partial},
                          {"freedBytes", outcome.freedBytes},
                          {"trashedBytes", outcome.trashedBytes},
                          {"message", outcome.message},
                          {"fix", fixJSON(outcome.fix)}};
                std::cout << dumpJSON(line) << "\n";
                checkOutput();
                return;
            }
            // Part of an item gone is neither a tick nor a cross.
            const char* mark = outcome.succeeded ? "\u2713" : outcome.partial ? "\u25D0" : "\u2717";
            std::cout << item << " " << mark << " " << displayTitle(outcome.finding) << ": "
                      << printable(outcome.message);
            if (outcome.partial)
                std::cout << " (" << formatBytes(outcome.freedBytes, SmallestUnit::byte)
                          << " freed)";
            std::cout << "\n";
            if (outcome.fix)
                std::cout << "    " << printable(fixHint(*outcome.fix)) << "\n";
            checkOutput();
        },
        stop.get_token());
    const std::int64_t freeAfter = DiskUsage::volumeCapacity(home).second;
    // Said once, at the end: a history that cannot be written never stops a clean.
    if (const auto failure = cleaner.historyFailure())
        std::cerr << printable(*failure) << "\n";
    (void)outcomes;

    if (asJSON) {
        // "freedBytes" here is the measured change in free space and can be negative, whereas the
        // same key on an outcome's line is that outcome's own figure.
        std::cout << dumpJSON({{"summary",
                                {{"succeeded", succeeded},
                                 {"partial", partial},
                                 {"failed", failed},
                                 {"cancelled", cancelled},
                                 {"freeBytesBefore", freeBefore},
                                 {"freeBytesAfter", freeAfter},
                                 {"freedBytes", freeAfter - freeBefore},
                                 {"trashedBytes", trashed}}}})
                  << "\n";
    } else {
        const auto shown = [](std::int64_t bytes) {
            return formatBytes(bytes, SmallestUnit::byte);
        };
        // No change has no sign: "-0 B" would read as a loss.
        const char* sign = freeAfter == freeBefore ? "" : freeAfter > freeBefore ? "+" : "-";
        // The sign is written apart and the smaller figure is taken from the larger, so
        // formatBytes gets no negative number: 500 before and 300 after gives "-" and then 200.
        std::cout << "\nFree space: " << shown(freeBefore) << " before, " << shown(freeAfter)
                  << " after (" << sign
                  << shown(freeAfter >= freeBefore ? freeAfter - freeBefore
                                                   : freeBefore - freeAfter)
                  << ").\n";
        if (trashed > 0)
            std::cout << shown(trashed)
                      << " went to the Trash: emptying the Trash frees that too.\n";
        if (succeeded + partial > 0)
            std::cout << "Run `sorvane scan` to refresh the list.\n";
    }
    // Tested before the interrupt, since both give the same status but only a lost output needs
    // its reason told, on standard error.
    if (outputLost) {
        std::cerr << outputFailure() << ", so the clean stopped.\n";
        return exitInterrupted;
    }
    if (interrupts.interrupted())
        return exitInterrupted;
    // A partly cleaned or cancelled item counts against success just as a failed one does.
    return failed == 0 && partial == 0 && cancelled == 0 ? exitOK : exitFailure;
}

} // namespace sorvane::cli
