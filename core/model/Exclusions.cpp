/*
 * Turns a text list of folders and patterns into rules and finds the rule, if there is one, that
 * keeps a path out. Entries pass through parse() into append(), which files a rule's position in
 * rules_ under several indexes, so that a query can start from the names in a path. Queries return
 * pointers into rules_, where a lower address means an earlier entry; append() may move that
 * vector, so a pointer must not be kept across add(). addTo() and removeFrom() edit the lines of
 * the file itself and leave a list already read as it was.
 */
#include "model/Exclusions.h"

#include "model/Text.h"
#include "platform/FileSystem.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>

namespace sorvane {

namespace {

// Room for 100,000 entries of long paths; a file larger than this is no list of folders to
// leave alone.
constexpr std::size_t largestFile = std::size_t{16} << 20;
// Wording of largestFile for messages: 16 << 20 is 16,777,216 bytes. The two have to change
// together.
constexpr const char* largestFileText = "16 MiB";

bool isPattern(std::string_view segment) {
    return segment.find_first_of("*?") != std::string_view::npos;
}

// One name against one segment of a pattern: "*" any run of characters, "?" one.
bool nameMatches(std::string_view pattern, std::string_view name) {
    // One point of return is enough: `star` is the last "*" met and `resume` the place in the name
    // up to which it has taken characters. With "a*c" and "abcc" the star first takes "b", the
    // pattern then ends with a "c" left over, and the star is widened to "bc" so that the last "c"
    // matches.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // The latest star takes one more character and what follows it is tried again. Earlier
            // stars need no second try, since this one can take whatever they would have.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so the rest of the pattern has to stand for nothing: "log*" matches
    // "log".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Whether the first `count` names of a path match the pattern whole or, with `anyStart`,
// whether some first names of them do (a folder above it then matches). Every position in
// the pattern that the names so far can reach is carried along at once, one name at a
// time, so the work grows with names times pattern length whatever the "**" in it.
bool patternMatches(const std::vector<std::string>& pattern,
                    const std::vector<std::string_view>& names, std::size_t count, bool anyStart) {
    const std::size_t length = pattern.size();
    std::vector<unsigned char> reached(length + 1, 0), next(length + 1, 0);
    // "**" also stands for no name at all.
    const auto passStars = [&pattern, length](std::vector<unsigned char>& positions) {
        // Going upward lets a single pass carry a position through several "**" in a row.
        for (std::size_t p = 0; p < length; ++p)
            if (positions[p] && pattern[p] == "**")
                positions[p + 1] = 1;
    };
    reached[0] = 1;
    passStars(reached);
    for (std::size_t n = 0; n < count; ++n) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t p = 0; p < length; ++p) {
            if (!reached[p])
                continue;
            // "**" takes the name and may take more; a name of the pattern moves past it.
            const std::size_t to = pattern[p] == "**" ? p : p + 1;
            if (to == p || nameMatches(pattern[p], names[n])) {
                next[to] = 1;
                any = true;
            }
        }
        // With no position left, further names cannot bring the match back.
        if (!any)
            return false;
        passStars(next);
        reached.swap(next);
        if (anyStart && reached[length])
            return true;
    }
    return reached[length] != 0;
}

// The path of `names`, each after one slash; "/" for none.
std::string joinedPath(const std::vector<std::string_view>& names) {
    // Gives the spelling that paths_ and folderAbove_ have in their keys, so it must agree with
    // Rule::expanded().
    std::string path;
    for (const std::string_view name : names) {
        path += '/';
        path += name;
    }
    return path.empty() ? "/" : path;
}

// The slash is part of the test: with home /home/u, the path /home/u/x becomes ~/x while
// /home/u2/x stays whole. The home folder itself is also left as it is.
std::string shown(const std::string& path, const std::string& home) {
    if (!home.empty() && home != "/" && path.starts_with(home + "/"))
        return "~" + path.substr(home.size());
    return path;
}

} // namespace

// parse() has replaced "~" before splitting, so joining the segments gives an absolute path.
// append() uses the result as a key.
std::string Exclusions::Rule::expanded() const {
    std::string path;
    for (const std::string& segment : segments)
        path += "/" + segment;
    return path.empty() ? "/" : path;
}

std::filesystem::path Exclusions::defaultFile(const std::string& home) {
    return platform::baseFolder(platform::BaseFolder::config, home) / "sorvane" / "exclusions";
}

// Trims the entry, makes it absolute, splits it, then checks and simplifies the segments. On
// failure the string is the end of a sentence, which callers put after the entry they quote.
std::variant<Exclusions::Rule, std::string> Exclusions::parse(const std::string& text,
                                                              const std::string& home) {
    std::string_view entry = text;
    // "\r" is what a Windows line end leaves behind. A name that ends in a space loses it here.
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t' || entry.back() == '\r'))
        entry.remove_suffix(1);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
        entry.remove_prefix(1);
    std::string absolute;
    // With home /home/u, "~/x" becomes /home/u/x. A form such as "~other/x" reaches the refusal
    // below, since "~" is replaced when it stands alone or before a slash.
    if (entry == "~" || entry.starts_with("~/"))
        absolute = home + std::string(entry.substr(1));
    else if (entry.starts_with('/'))
        absolute = entry;
    else if (entry.starts_with("**/")) // anywhere
        absolute = "/" + std::string(entry);
    else
        return std::string("is not an absolute path, ~/\u2026 or a pattern on one");
    // System calls end a path at the first NUL, so the rule would stand for a different, shorter
    // path.
    if (absolute.find('\0') != std::string::npos)
        return std::string("holds a NUL character");
    Rule rule;
    // The text keeps "~" as it was given, for addTo() to write and refusal() to quote. Matching
    // goes by the segments.
    rule.text = std::string(entry);
    for (const std::string_view segment : pathComponents(absolute))
        rule.segments.emplace_back(segment);
    // The segments are changed in place. Each erase drops one star, so "a***b" ends as "a*b" and
    // nameMatches() meets single stars.
    for (std::string& segment : rule.segments) {
        if (segment == "." || segment == "..")
            return "holds \u201C" + segment + "\u201D, which a path to leave alone needs not";
        // "**" inside a name is a "*" there.
        if (segment != "**")
            while (segment.find("**") != std::string::npos)
                segment.erase(segment.find("**"), 1);
        rule.pattern = rule.pattern || isPattern(segment);
    }
    if (rule.segments.empty() ||
        (rule.pattern &&
         std::ranges::all_of(rule.segments, [](const auto& s) { return s == "**" || s == "*"; })))
        return std::string("would leave out everything");
    return rule;
}

namespace {

// The list file: whether it is there, its text, and why it cannot be read whole when it
// is there and cannot.
struct ListFile {
    // False means there is no list, which callers take as no rules. A problem is set only together
    // with true.
    bool exists = false;
    std::string text;
    // To be looked at before `text`, which may be filled even so, as when a NUL byte is found.
    std::optional<std::string> problem;
};

ListFile readListFile(const std::filesystem::path& file) {
    ListFile list{true, {}, std::nullopt};
    try {
        list.text = platform::readFile(file, largestFile);
    } catch (const platform::FileRefused& refused) {
        if (refused.code() == std::errc::file_too_large)
            list.problem = std::string("it is larger than ") + largestFileText;
        else if (const auto status = platform::itemStatus(file.string(), true);
                 status && status->isDirectory)
            list.problem = "it is a folder";
        else
            list.problem = "it is not a regular file";
        return list;
    } catch (const std::system_error& error) {
        const std::error_code code = error.code();
        // Something above the file in its path is not a folder, so no list can be there; this
        // counts as missing.
        if (code == std::errc::not_a_directory)
            return {};
        // Reading gives this error both for no file and for a link whose target is gone, so a
        // second look tells them apart. Taking the broken link for no list would let a clean start
        // without the user's rules.
        if (code == std::errc::no_such_file_or_directory) {
            // A link that leads nowhere was meant to be the list.
            if (!platform::itemStatus(file.string(), false))
                return {};
            list.problem = "it is a link to nothing";
            return list;
        }
        // The reason ends up in parentheses within a sentence, hence the small first letter. The
        // cast to unsigned char is needed because tolower is undefined for negative values other
        // than EOF.
        std::string reason = platform::describe(code);
        if (!reason.empty())
            reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        list.problem = reason;
        return list;
    }
    // Paths are bytes, any but NUL: a NUL says the file is in another encoding (UTF-16)
    // or no list at all, and its lines are not the paths they seem.
    if (list.text.find('\0') != std::string::npos)
        list.problem = "it holds a NUL byte, which no path does";
    return list;
}

std::string unreadableSentence(const std::filesystem::path& file, const std::string& reason,
                               const std::string& home) {
    // No full stop, because callers go on with a comma and what follows from it.
    return "The exclusions list " + shown(file.string(), home) + " cannot be read (" + reason + ")";
}

} // namespace

Exclusions Exclusions::read(const std::filesystem::path& file, const std::string& home) {
    Exclusions list;
    const ListFile listed = readListFile(file);
    if (!listed.exists)
        return list;
    const std::string name = shown(file.string(), home);
    if (listed.problem) {
        // Kept apart from the warning so that cleanRefusal() can stop a clean, which could not
        // know what to spare. A scan may still run, with no rules.
        list.unreadable_ = unreadableSentence(file, *listed.problem, home);
        list.warnings_.push_back(*list.unreadable_ +
                                 ", so scans leave out nothing it names and cleans refuse to "
                                 "start until it is fixed or removed.");
        return list;
    }
    const std::vector<std::string_view> lines = splitLines(listed.text);
    list.rules_.reserve(lines.size());
    int number = 0;
    for (const std::string_view view : lines) {
        const std::string line(view);
        // Counted before comments and blank lines are skipped, so that messages give the line as
        // an editor shows it.
        ++number;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        auto parsed = parse(line, home);
        if (auto* rule = std::get_if<Rule>(&parsed)) {
            rule->source = file.string();
            rule->line = number;
            list.append(std::move(*rule));
        } else {
            list.warnings_.push_back("Line " + std::to_string(number) + " of " + name + " (\u201C" +
                                     line.substr(first) + "\u201D) " +
                                     std::get<std::string>(parsed) + ", so it was skipped.");
        }
    }
    return list;
}

std::optional<std::string> Exclusions::cleanRefusal() const {
    if (!unreadable_)
        return std::nullopt;
    return *unreadable_ + ", so nothing is cleaned: fix or remove the file.";
}

// Enters the rule in the indexes and puts it at the end of rules_. try_emplace leaves a key that
// is there already alone, so the first rule in the list remains the answer for it; rules must
// therefore come in list order.
void Exclusions::append(Rule rule) {
    const std::size_t index = rules_.size();
    if (rule.pattern) {
        // parse() lets no rule through without segments, so there is a last one.
        const std::string& last = rule.segments.back();
        if (last != "**" && !isPattern(last)) {
            // Chained through sameLastName_ in list order: no list of its own per name.
            const auto [found, added] = patternsByLastName_.try_emplace(last, index, index);
            // The pair is the first and last rule of a chain, so a new one is linked without
            // walking it. Rules 2, 5 and 9 ending in "build" give (2, 9), with sameLastName_[2] =
            // 5 and sameLastName_[5] = 9.
            if (!added) {
                sameLastName_[found->second.second] = index;
                found->second.second = index;
            }
        } else {
            otherPatterns_.push_back(index);
        }
        // Path rules get a slot as well, so that positions here and in rules_ agree.
        sameLastName_.push_back(std::string::npos);
        rules_.push_back(std::move(rule));
        return;
    }
    sameLastName_.push_back(std::string::npos);
    const std::string path = rule.expanded();
    paths_.try_emplace(path, index);
    // For /a/b/c this enters /a/b and /a. "/" is added after the loop, since a cut at 0 would give
    // an empty text.
    for (std::size_t cut = path.rfind('/'); cut != std::string::npos && cut > 0;
         cut = path.rfind('/', cut - 1))
        folderAbove_.try_emplace(path.substr(0, cut), index);
    folderAbove_.try_emplace("/", index);
    // The folder it names, however it is reached, and the real folders above it.
    if (const std::optional<std::string> real = platform::realPath(path)) {
        // Identities are taken once, when the rule is added. If the folder is replaced later, the
        // rule still holds for its path by text.
        if (const auto identity = platform::fileIdentity(*real))
            identities_.try_emplace(*identity, index);
        // This loop reaches "/" too: for /a/b the cuts are 2 and 0, and 0 ends it. Computing 0 - 1
        // would wrap around and search from the end again.
        for (std::size_t cut = real->rfind('/'); cut != std::string::npos;
             cut = cut == 0 ? std::string::npos : real->rfind('/', cut - 1)) {
            const std::string folder = cut == 0 ? "/" : real->substr(0, cut);
            // The folders above one looked at already were looked at with it.
            if (!realFoldersAbove_.try_emplace(folder, true).second)
                break;
            if (const auto identity = platform::fileIdentity(folder))
                identitiesAbove_.try_emplace(*identity, index);
        }
    }
    rules_.push_back(std::move(rule));
}

bool Exclusions::add(const std::string& text, const std::string& home) {
    auto parsed = parse(text, home);
    if (auto* rule = std::get_if<Rule>(&parsed)) {
        rule->source = "--exclude";
        append(std::move(*rule));
        return true;
    }
    warnings_.push_back("--exclude \u201C" + text + "\u201D " + std::get<std::string>(parsed) +
                        ", so it was skipped.");
    return false;
}

const Exclusions::Rule*
Exclusions::lookUpIdentity(const std::unordered_map<platform::FileIdentity, std::size_t>& map,
                           const std::optional<platform::FileIdentity>& identity) const {
    // A folder whose identity is not known is judged by its path alone.
    if (!identity)
        return nullptr;
    const auto found = map.find(*identity);
    return found == map.end() ? nullptr : &rules_[found->second];
}

namespace {

// The earlier in the list of two rules, either of which may be none.
const Exclusions::Rule* earlier(const Exclusions::Rule* a, const Exclusions::Rule* b) {
    // Both point into rules_, so the lower address is the earlier rule. Pointers from two
    // different lists must not be mixed here.
    return !a ? b : !b ? a : b < a ? b : a;
}

} // namespace

const Exclusions::Rule* Exclusions::excluding(std::string_view path) const {
    if (rules_.empty())
        return nullptr;
    const std::vector<std::string_view> names = pathComponents(path);
    const Rule* first = nullptr;
    // Only a rule ahead of the best one so far can change the answer. The chains and
    // otherPatterns_ run in rising order, so the first index that fails this ends the search.
    const auto before = [&first, this](std::size_t index) {
        return !first || &rules_[index] < first;
    };
    std::string folder;
    // The path and each folder above it, each looked up once.
    for (std::size_t n = 0; n < names.size(); ++n) {
        folder += '/';
        folder += names[n];
        if (const auto found = paths_.find(folder); found != paths_.end())
            first = earlier(first, &rules_[found->second]);
        // The pattern has to end exactly at this name, hence n + 1 names and no anyStart; the
        // folders above had their turn in earlier rounds.
        if (const auto found = patternsByLastName_.find(names[n]);
            found != patternsByLastName_.end())
            for (std::size_t index = found->second.first;
                 index != std::string::npos && before(index); index = sameLastName_[index])
                if (patternMatches(rules_[index].segments, names, n + 1, false)) {
                    first = &rules_[index];
                    break;
                }
        // This asks the file system about each folder, so it is left out when no path entry has an
        // identity.
        if (!identities_.empty())
            first = earlier(first, lookUpIdentity(identities_, platform::fileIdentity(folder)));
    }
    for (const std::size_t index : otherPatterns_) {
        if (!before(index))
            break;
        if (patternMatches(rules_[index].segments, names, names.size(), true)) {
            first = &rules_[index];
            break;
        }
    }
    return first;
}

const Exclusions::Rule*
Exclusions::excludingItself(std::string_view path,
                            const std::optional<platform::FileIdentity>& identity) const {
    if (rules_.empty())
        return nullptr;
    const std::vector<std::string_view> names = pathComponents(path);
    const Rule* first = nullptr;
    // The same four indexes as in excluding(), asked about the whole path alone. A rule on a
    // folder above goes unnoticed here, so the caller must have checked those folders.
    if (const auto found = paths_.find(joinedPath(names)); found != paths_.end())
        first = &rules_[found->second];
    first = earlier(first, lookUpIdentity(identities_, identity));
    const auto before = [&first, this](std::size_t index) {
        return !first || &rules_[index] < first;
    };
    const auto matchesWhole = [&](std::size_t index) {
        return patternMatches(rules_[index].segments, names, names.size(), false);
    };
    // "/" has no last name to look up.
    if (!names.empty())
        if (const auto found = patternsByLastName_.find(names.back());
            found != patternsByLastName_.end())
            for (std::size_t index = found->second.first;
                 index != std::string::npos && before(index); index = sameLastName_[index])
                if (matchesWhole(index)) {
                    first = &rules_[index];
                    break;
                }
    for (const std::size_t index : otherPatterns_) {
        if (!before(index))
            break;
        if (matchesWhole(index)) {
            first = &rules_[index];
            break;
        }
    }
    return first;
}

const Exclusions::Rule* Exclusions::inside(std::string_view folder) const {
    // The identity is looked up only when there is one to compare it with.
    return inside(folder, identitiesAbove_.empty()
                              ? std::nullopt
                              : platform::fileIdentity(joinedPath(pathComponents(folder))));
}

const Exclusions::Rule*
Exclusions::inside(std::string_view folder,
                   const std::optional<platform::FileIdentity>& identity) const {
    if (rules_.empty())
        return nullptr;
    const Rule* first = nullptr;
    // folderAbove_ holds what lies strictly above a path entry: for the rule /a/b/c, asking about
    // /a/b finds it and asking about /a/b/c does not. The identity covers a folder reached through
    // another path.
    if (const auto found = folderAbove_.find(joinedPath(pathComponents(folder)));
        found != folderAbove_.end())
        first = &rules_[found->second];
    return earlier(first, lookUpIdentity(identitiesAbove_, identity));
}

const Exclusions::Rule* Exclusions::keepingOut(std::string_view path) const {
    // A rule on the path or a folder above it goes before one on something within, even when it
    // stands later in the list.
    if (const Rule* rule = excluding(path))
        return rule;
    return inside(path);
}

std::string Exclusions::entryFor(const std::string& path, const std::string& home) {
    // With "/" as home, every absolute path would turn into one from "~", so the path is left
    // alone.
    if (home.empty() || home == "/" || !path.starts_with('/'))
        return path;
    if (path == home)
        return "~";
    if (path.starts_with(home + "/"))
        return "~" + path.substr(home.size());
    // The home folder by its real path, or by a link or mount that leads to it: the list
    // then names the folder as the scans reach it.
    const std::optional<platform::FileIdentity> homeFolder = platform::fileIdentity(home);
    if (!homeFolder)
        return path;
    // Cuts from the full path upward, so the longest part that is the home folder wins. If /mnt/u
    // is that folder, /mnt/u/x fails at 8 and matches at 6, which gives ~/x.
    for (std::size_t end = path.size(); end > 0; end = path.rfind('/', end - 1))
        if (platform::fileIdentity(path.substr(0, end)) == homeFolder)
            return "~" + path.substr(end);
    return path;
}

namespace {

// The lines of the list in `file`, and the rule each one makes (none for comments, blank
// and bad lines).
struct Lines {
    // The two vectors run in step: index i is line i + 1 of the file.
    std::vector<std::string> text;
    std::vector<std::optional<Exclusions::Rule>> rules;
};

Lines linesOf(const std::filesystem::path& file, const std::string& home) {
    Lines lines;
    const ListFile listed = readListFile(file);
    if (!listed.exists)
        return lines;
    // Written over, the lines that could not be read would be lost.
    if (listed.problem)
        throw Exclusions::Unreadable(unreadableSentence(file, *listed.problem, home) +
                                     ", so it was left as it is: fix or remove the file.");
    for (const std::string_view view : splitLines(listed.text)) {
        lines.text.emplace_back(view);
        // This refers into lines.text, so it may be used only until the next line is added.
        const std::string& line = lines.text.back();
        const auto first = line.find_first_not_of(" \t\r");
        // The empty string merely stands for no rule. Reasons are dropped, because editing keeps
        // such lines without a warning.
        auto parsed = first == std::string::npos || line[first] == '#'
                          ? std::variant<Exclusions::Rule, std::string>(std::string())
                          : Exclusions::parse(line, home);
        lines.rules.push_back(std::holds_alternative<Exclusions::Rule>(parsed)
                                  ? std::optional(std::get<Exclusions::Rule>(parsed))
                                  : std::nullopt);
    }
    return lines;
}

void write(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // The folder may be missing when the first entry is added. An error here is left to the write
    // below, which cannot succeed without the folder.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    platform::writeFileAtomically(file, text);
}

Exclusions::Rule ruleOf(const std::string& entry, const std::string& home) {
    auto parsed = Exclusions::parse(entry, home);
    // read() skips a bad line, but a bad entry to add or remove ends the call before the file is
    // opened.
    if (const auto* reason = std::get_if<std::string>(&parsed))
        throw std::invalid_argument("\u201C" + entry + "\u201D " + *reason + ".");
    return std::get<Exclusions::Rule>(parsed);
}

// Whether two rules name the same: the same path or pattern, or paths to the same folder.
// `identity` is what `b` names, looked at once by the caller.
bool sameRule(const Exclusions::Rule& a, const Exclusions::Rule& b,
              const std::optional<platform::FileIdentity>& identity) {
    // Segments are compared rather than text, so with home /home/u the entries "~/x" and
    // "/home/u/x" are the same.
    if (a.segments == b.segments)
        return true;
    // Without an identity for `b` there is no match, or two paths that both do not exist would
    // pass for the same folder.
    return identity && !a.pattern && !b.pattern && platform::fileIdentity(a.expanded()) == identity;
}

std::optional<platform::FileIdentity> identityOf(const Exclusions::Rule& rule) {
    // A pattern stands for no single folder, so it has no identity.
    return rule.pattern ? std::nullopt : platform::fileIdentity(rule.expanded());
}

} // namespace

std::pair<int, bool> Exclusions::addTo(const std::filesystem::path& file, const std::string& entry,
                                       const std::string& home) {
    const Rule rule = ruleOf(entry, home);
    Lines lines = linesOf(file, home);
    const auto identity = identityOf(rule);
    // Lines without a rule are passed over, so an entry that is commented out does not count as
    // present.
    for (std::size_t i = 0; i < lines.rules.size(); ++i)
        if (lines.rules[i] && sameRule(*lines.rules[i], rule, identity))
            return {static_cast<int>(i) + 1, false};
    lines.text.push_back(rule.text);
    write(file, lines.text);
    // The new line is the last one, so the number of lines is its number.
    return {static_cast<int>(lines.text.size()), true};
}

int Exclusions::removeFrom(const std::filesystem::path& file, const std::string& entry,
                           const std::string& home) {
    const Rule rule = ruleOf(entry, home);
    Lines lines = linesOf(file, home);
    const auto identity = identityOf(rule);
    std::vector<std::string> kept;
    int removed = 0;
    for (std::size_t i = 0; i < lines.text.size(); ++i) {
        // The search goes on after a match, as a folder may be listed twice in different
        // spellings. Comments and bad lines are kept.
        if (lines.rules[i] && sameRule(*lines.rules[i], rule, identity))
            ++removed;
        else
            kept.push_back(lines.text[i]);
    }
    // With nothing removed the file is not rewritten, and a missing one is not created.
    if (removed > 0)
        write(file, kept);
    return removed;
}

std::string Exclusions::refusal(const Rule& rule, const std::string& home) {
    // add() leaves the line at 0 while read() counts from 1, so 0 means there is no file to point
    // to.
    if (rule.line == 0)
        return "Excluded by --exclude " + rule.text + ". Nothing was changed.";
    return "Excluded in " + shown(rule.source, home) + ", line " + std::to_string(rule.line) +
           ". Nothing was changed.";
}

} // namespace sorvane
