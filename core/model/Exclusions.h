#pragma once

// The user's list of what scans and cleans leave alone, shared by the command line and the
// app: a plain text file, one entry a line. An entry is a folder or file (absolute, or
// "~/…" in the home folder), which keeps out it and everything under it, or a pattern on
// paths ("*" within one name, "**" across folders: "~/work/**/node_modules"), which keeps
// out whatever it matches and everything under that ("**/.venv": anywhere). "#" starts a
// comment line. A path entry names a folder, not a text: whatever path reaches the same
// folder (a link, a bind mount) is kept out too.

#include "platform/FileSystem.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace sorvane {

class Exclusions {
public:
    struct Rule {
        std::string text;   // as written
        std::string source; // the file it came from, or "--exclude"
        int line = 0;       // its line in the file; 0 for one given on the command line
        std::vector<std::string> segments; // the absolute path or pattern, split at "/"
        bool pattern = false;

        // The rule as a path or pattern with the home folder expanded.
        std::string expanded() const;
    };

    // A list file that exists but cannot be read whole: what() is a complete sentence.
    class Unreadable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // $XDG_CONFIG_HOME/sorvane/exclusions, or ~/.config/sorvane/exclusions when it is
    // unset, empty or not absolute.
    static std::filesystem::path defaultFile(const std::string& home);

    // The rule an entry makes, or why it is none (a sentence's end: "is not an absolute
    // path, ~/… or a pattern").
    static std::variant<Rule, std::string> parse(const std::string& text, const std::string& home);

    // Reads the list in `file`: every bad line is left out with a warning that names it.
    // No file, no rules and no warning. A file that is there but cannot be read whole
    // (too large, not a regular file, not readable, holding a NUL byte) gives no rules, is
    // unreadable() and says so as the first warning.
    static Exclusions read(const std::filesystem::path& file, const std::string& home);

    // Adds one entry given for a single run; false, with a warning, when it is bad.
    bool add(const std::string& text, const std::string& home);

    // "The exclusions list ~/.config/sorvane/exclusions cannot be read (it is a folder)",
    // when the list read was there and could not be read; nothing otherwise.
    const std::optional<std::string>& unreadable() const { return unreadable_; }
    // What a clean says when it refuses to start because of that; nothing when it may.
    std::optional<std::string> cleanRefusal() const;

    // The rule that keeps `path` out (an absolute path): one that names it or a folder
    // above it (by path, or as the same folder reached another way), or whose pattern
    // matches either; nothing when none does. Of several, the first in the list.
    const Rule* excluding(std::string_view path) const;
    // For a walk that goes down from folders it checked with excluding(): only whether
    // `path` itself is named (`identity`, when known, is what the walk saw there).
    const Rule* excludingItself(std::string_view path,
                                const std::optional<platform::FileIdentity>& identity) const;
    // A rule naming something strictly inside `folder` by its path: removing the folder
    // would remove what the list keeps. Patterns say nothing about what a folder holds.
    const Rule* inside(std::string_view folder) const;
    const Rule* inside(std::string_view folder,
                       const std::optional<platform::FileIdentity>& identity) const;
    // excluding(), else inside(): what keeps a scan from listing, or a clean from
    // touching, `path`.
    const Rule* keepingOut(std::string_view path) const;

    // The entry for an absolute path: "~/…" inside the home folder (reached by `home` or
    // by any other path to the same folder), else the path.
    static std::string entryFor(const std::string& path, const std::string& home);
    // Adds `entry` to the list in `file` (made when missing) as its last line, unless a
    // line names the same already. Gives the number of the line that names it and
    // whether it was added. Throws std::invalid_argument (what(): why it is no entry),
    // Unreadable, or std::system_error.
    static std::pair<int, bool> addTo(const std::filesystem::path& file, const std::string& entry,
                                      const std::string& home);
    // Removes every line of `file` that names the same as `entry`; gives how many went.
    // Throws as addTo does.
    static int removeFrom(const std::filesystem::path& file, const std::string& entry,
                          const std::string& home);

    // The clean's refusal: "Excluded in ~/.config/sorvane/exclusions, line 3. Nothing was
    // changed." (the file shown from "~" when it lies in `home`).
    static std::string refusal(const Rule& rule, const std::string& home);

    const std::vector<Rule>& rules() const { return rules_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    bool empty() const { return rules_.empty(); }

private:
    void append(Rule rule);
    const Rule* lookUpIdentity(const std::unordered_map<platform::FileIdentity, std::size_t>& map,
                               const std::optional<platform::FileIdentity>& identity) const;

    // Looked up by a part of a path without copying it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    template <class Value>
    using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

    std::vector<Rule> rules_;
    std::vector<std::string> warnings_;
    std::optional<std::string> unreadable_;

    // Each index gives the first rule, by place in rules_, of those it holds for a key.
    // Path entries by their path, and by each folder above it.
    TextMap<std::size_t> paths_;
    TextMap<std::size_t> folderAbove_;
    // Path entries that exist, by what they are, and by each folder above what they are
    // (the real folders, each looked at once).
    std::unordered_map<platform::FileIdentity, std::size_t> identities_;
    std::unordered_map<platform::FileIdentity, std::size_t> identitiesAbove_;
    TextMap<bool> realFoldersAbove_;
    // Patterns whose last name has no wildcard, by that name: the first and the last of
    // them; sameLastName_ gives, for each rule, the next of them (npos after the last).
    TextMap<std::pair<std::size_t, std::size_t>> patternsByLastName_;
    std::vector<std::size_t> sameLastName_;
    // Every other pattern, in list order.
    std::vector<std::size_t> otherPatterns_;
};

} // namespace sorvane
