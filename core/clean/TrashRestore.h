#pragma once

#include "clean/CleanHistory.h"
#include "clean/CleanLock.h"
#include "clean/SafetyGuard.h"
#include "platform/Removal.h"
#include "platform/Trash.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorvane {

// Puts back what a clean moved to the Trash, by its line in the history. The history is a
// file anyone can edit, so a line is trusted only as far as the Trash bears it out: the
// entry's info file must name the line's path and date from the line's clean, no later
// line may name the same entry (a later move of the same name took it), and the entry must
// be the one the line recorded (its type, volume, inode, sizes and birth time; a line from
// before those were recorded passes a folder or a regular file only). A link never goes
// back. An item goes back only into the home folder, and never over what is in its place
// now.
class TrashRestore {
public:
    // Opens the Trash once, for every look and put back this object makes.
    explicit TrashRestore(const std::string& home);

    // What a look at the Trash finds of the items of `history` its cleans moved there, by
    // CleanHistory::itemKey: those in the Trash still, as their cleans left them, and those
    // that could not be checked (the Trash, its folders or the entry's info file could not
    // be read, or the Trash is outside the home folder), each with the sentence that says
    // why. Neither of those is gone from the Trash, as far as anyone knows.
    struct Found {
        std::unordered_set<std::string> inTrash;
        std::unordered_map<std::string, std::string> unchecked;
    };
    Found look(const CleanHistory::Lines& history) const;
    // The items of `history` that are in the Trash still: look(history).inTrash.
    std::unordered_set<std::string> inTrash(const CleanHistory::Lines& history) const;

    // The items of `history` that left the Trash and are back where their cleans took
    // them from, the very file or folder (by volume, inode and birth time): put back by
    // something else, a file manager say, that wrote no line for it. Lines that did not
    // record the entry cannot tell, and are left out.
    std::unordered_set<std::string>
    backInPlace(const CleanHistory::Lines& history,
                const std::unordered_set<std::string>& inTrash) const;

    // Moves the item of `entry`, a line of `history`, back where it was. Throws
    // platform::RemovalError, whose what() is one complete sentence, when it can't;
    // nothing is changed then.
    void restore(const HistoryEntry& entry, const CleanHistory::Lines& history);

    // Why nothing is put back while someone's clean holds the lock: a clean empties the
    // Trash as it goes.
    static std::string whileCleaning(const CleanLock::Held& held);

private:
    std::optional<platform::RemovalTarget> target(const HistoryEntry& entry) const;
    // Whether the Trash holds the entry the line's clean made: nothing when it does, or
    // why it could not be checked.
    enum class Holds { yes, no, unchecked };
    Holds holds(const HistoryEntry& entry, std::string& why) const;
    bool isTheCleansEntry(const HistoryEntry& entry, const platform::TrashInfo& info,
                          const platform::RemovalTarget& target) const;

    SafetyGuard guard_;
    std::optional<SafetyError> homeProblem_; // looked at once, as the Trash is opened once
    std::optional<std::string> trash_;       // the desktop's Trash, when it is in the home folder
    std::optional<platform::Trash> opened_;  // trash_, opened once
};

} // namespace sorvane
