/*
 * Lists, adds and removes the paths and patterns that scans and cleans leave alone. The list
 * branch reads the exclusions file and prints it as text or JSON. The other verbs first turn each
 * operand into an entry with exclusionArgument, then apply the entries to the file one at a time.
 * Because adding and removing share that conversion, both look for an entry under the same
 * spelling.
 */
#include "Cli.h"
#include "ReportTable.h"

#include "model/Base64.h"
#include "model/Exclusions.h"
#include "platform/Files.h"
#include "platform/UTF8.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace sorvane::cli {

// Gives the text under which an argument is stored. With /home/me as home, `src` typed in
// /home/me/work becomes /home/me/work/src and is then written as ~/work/src. Throws ArgumentError
// with the parser's reason when the result is no valid rule.
std::string exclusionArgument(const std::string& given, const std::string& home) {
    // "~user" is not taken for a relative name.
    const bool rooted =
        given.starts_with('/') || given.starts_with('~') || given.starts_with("**/");
    // An empty argument is resolved as ".", while the quoted name passed for messages stays as it
    // was given.
    const std::string absolute =
        rooted ? given
               : absolutePathArgument("\u201C" + given + "\u201D", given.empty() ? "." : given);
    const auto parsed = Exclusions::parse(absolute, home);
    if (const auto* reason = std::get_if<std::string>(&parsed))
        throw ArgumentError("\u201C" + given + "\u201D " + *reason + ".");
    const Exclusions::Rule& rule = std::get<Exclusions::Rule>(parsed);
    // Written from "~" inside the home folder, so the list reads the same in every home.
    return rule.text.starts_with("**/") ? rule.text : Exclusions::entryFor(rule.expanded(), home);
}

int excludeCommand(const ParsedArguments& arguments) {
    const std::string home = platform::homeFolder();
    const std::filesystem::path file = Exclusions::defaultFile(home);
    const std::string shownFile = Exclusions::entryFor(file.string(), home);
    // Only "list" and "add" are compared below; any other verb takes the removal branch.
    const std::string& verb = arguments.action;
    const Arguments& rest = arguments.operands;

    if (verb == "list") {
        const bool asJSON = arguments.has("--json");
        const Exclusions list = Exclusions::read(file, home);
        // Saying nothing is excluded would be false.
        if (list.unreadable()) {
            std::cerr << printable(*list.unreadable()) << ": fix or remove the file.\n";
            return exitFailure;
        }
        // Warnings go to the error stream, so that the JSON on standard output can still be
        // parsed.
        for (const std::string& warning : list.warnings())
            std::cerr << printable(warning) << "\n";
        if (asJSON) {
            nlohmann::json entries = nlohmann::json::array();
            for (const Exclusions::Rule& rule : list.rules()) {
                nlohmann::json entry{{"line", rule.line}, {"pattern", rule.pattern}};
                // The exact bytes of an entry that is not UTF-8, for a script to give back
                // to `exclude remove`.
                if (isValidUTF8(rule.text)) {
                    entry["entry"] = rule.text;
                } else {
                    // The strict dump below throws on bytes that are not UTF-8, so the readable
                    // form is escaped: a lone byte 0xFF becomes `\xff`, and a backslash is doubled
                    // to keep the two apart.
                    entry["entry"] = escapedPath(rule.text);
                    entry["entryBytes"] = Base64::encode(rule.text);
                }
                entries.push_back(std::move(entry));
            }
            nlohmann::json document{{"entries", std::move(entries)}};
            document["file"] =
                isValidUTF8(file.string()) ? file.string() : escapedPath(file.string());
            if (!isValidUTF8(file.string()))
                document["fileBytes"] = Base64::encode(file.string());
            std::cout << document.dump(2, ' ', false, nlohmann::json::error_handler_t::strict)
                      << "\n";
            return outputWritten() ? exitOK : exitFailure;
        }
        if (list.empty()) {
            std::cout << "Nothing is excluded. Keep a folder out of scans and cleans with "
                         "`sorvane exclude add PATH`.\n";
            return outputWritten() ? exitOK : exitFailure;
        }
        std::cout << "Scans and cleans leave these alone (" << printable(shownFile) << "):\n";
        for (const Exclusions::Rule& rule : list.rules())
            std::cout << "  " << printable(rule.text) << "\n";
        return outputWritten() ? exitOK : exitFailure;
    }
    if (rest.empty())
        return usageError("exclude", verb + " needs a path or a pattern.");
    // Every argument is converted before the file is changed: if the third of three is invalid,
    // the first two are not added either.
    std::vector<std::string> entries;
    try {
        for (const std::string& argument : rest)
            entries.push_back(exclusionArgument(argument, home));
    } catch (const ArgumentError& error) {
        return usageError("exclude", printable(error.message()));
    }

    int status = exitOK;
    for (const std::string& entry : entries) {
        try {
            if (verb == "add") {
                // An entry that is already there is not an error: the message names its line and
                // the status stays exitOK.
                const auto [line, added] = Exclusions::addTo(file, entry, home);
                std::cout << (added ? "Excluded " : "Already excluded: ") << printable(entry)
                          << (added ? ": scans and cleans leave it alone from now on.\n"
                                    : " (line " + std::to_string(line) + ").\n");
            } else if (Exclusions::removeFrom(file, entry, home) > 0) {
                std::cout << "No longer excluded: " << printable(entry) << ".\n";
            } else {
                // A missing entry does not end the loop. The entries after it are still removed,
                // and the failure shows only in the final exit status.
                std::cout << printable(entry) << " is not in the exclusions ("
                          << printable(shownFile) << ").\n";
                status = exitFailure;
            }
        } catch (const Exclusions::Unreadable& unreadable) {
            // Unlike a missing entry, an exception ends the command here or in the handler below:
            // later entries are not tried, and what was done for earlier ones is not undone.
            std::cerr << printable(unreadable.what()) << "\n";
            return exitFailure;
        } catch (const std::exception& error) {
            std::cerr << "The exclusions could not be changed (" << printable(error.what())
                      << ").\n";
            return exitFailure;
        }
    }
    return outputWritten() ? status : exitFailure;
}

} // namespace sorvane::cli
