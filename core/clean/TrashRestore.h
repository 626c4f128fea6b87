#pragma once

#include "clean/CleanHistory.h"
#include "clean/CleanLock.h"
#include "clean/SafetyGuard.h"
#include "platform/Removal.h"

#include <optional>
#include <string>

namespace sorvane {

// Puts back what a clean moved to the Trash, by its line in the history. The history is a
// file anyone can edit, so a line is trusted only as far as the Trash bears it out: the
// entry's info file must name the line's path and date from the line's clean. An item
// goes back only into the home folder, and never over what is in its place now.
class TrashRestore {
public:
    explicit TrashRestore(const std::string& home);

    // Whether the line's item is in the Trash still, as its clean left it.
    bool inTrash(const HistoryEntry& entry) const;

    // Moves it back where it was. Throws platform::RemovalError, whose what() is one
    // complete sentence, when it can't; nothing is changed then.
    void restore(const HistoryEntry& entry) const;

    // Why nothing is put back while someone's clean holds the lock: a clean empties the
    // Trash as it goes.
    static std::string whileCleaning(const CleanLock::Held& held);

private:
    std::optional<platform::RemovalTarget> target(const HistoryEntry& entry) const;
    bool isTheCleansEntry(const HistoryEntry& entry, const platform::TrashInfo& info,
                          const platform::RemovalTarget& target) const;

    SafetyGuard guard_;
    std::optional<std::string> trash_; // the desktop's Trash, when it is in the home folder
};

} // namespace sorvane
