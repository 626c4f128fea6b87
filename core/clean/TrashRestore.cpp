/*
 * Checks lines of the clean history against the Trash and moves an item back by its line. The
 * constructor settles once whether the home folder is fit and where the Trash is, and the methods
 * share that state. For one line, target turns the stored path into a place under the home folder,
 * isTheCleansEntry compares that place and the time with the Trash's info, and holds sums up the
 * answer. look applies holds across the history; backInPlace, given the set of items still in the
 * Trash, examines the original places of the others. restore makes its own checks before anything
 * is moved.
 */
#include "clean/TrashRestore.h"

#include "scan/Catalog.h"

#include <cerrno>
#include <chrono>

namespace sorvane {

namespace {

// A clean's line is written as its item ends, right after the move: an info file dated
// further from the line than this is another move of the same name.
constexpr std::chrono::seconds sameMove{600};

// restore relies on this never returning: the lines after its calls use optionals that those calls
// have just found to be set.
[[noreturn]] void refuse(int error, const std::string& sentence) {
    throw platform::RemovalError(error, {}, sentence);
}

} // namespace

TrashRestore::TrashRestore(const std::string& home)
    : guard_(home)
    , homeProblem_(guard_.homeProblem()) {
    // With an unfit home, trash_ stays empty. opened_ has a value exactly when trash_ has one, so
    // testing trash_ is enough before using opened_.
    if (!homeProblem_)
        trash_ = UserFolders::trashOf(guard_.home());
    if (trash_)
        opened_.emplace(*trash_);
}

std::string TrashRestore::whileCleaning(const CleanLock::Held& held) {
    return "A clean is running" + (held.holder ? " (" + *held.holder + ")" : std::string()) +
           ". Wait for it to finish, then try again. Nothing was changed.";
}

std::optional<platform::RemovalTarget> TrashRestore::target(const HistoryEntry& entry) const {
    // System calls end a path at its first null character, so a path holding one could be compared
    // as one name and acted on as another.
    if (homeProblem_ || entry.path.find('\0') != std::string::npos)
        return std::nullopt;
    // The path as the scan gave it, under the home folder, or as the Trash recorded it,
    // under the home folder's real place.
    for (const std::string* home : {&guard_.home(), &guard_.resolvedHome()}) {
        const std::string prefix = *home == "/" ? "/" : *home + "/";
        // Both spellings give the same target: if "/home/ann" resolves to "/data/ann", then
        // "/home/ann/x" and "/data/ann/x" both become "x" under "/data/ann". The size test leaves
        // out the home folder itself.
        if (entry.path.size() > prefix.size() && entry.path.starts_with(prefix))
            return platform::RemovalTarget{guard_.resolvedHome(), entry.path.substr(prefix.size())};
    }
    return std::nullopt;
}

bool TrashRestore::isTheCleansEntry(const HistoryEntry& entry, const platform::TrashInfo& info,
                                    const platform::RemovalTarget& target) const {
    // A date of 0 means the info file gives none, so the entry can't be tied to a clean.
    if (info.path != target.path() || info.deletionDate == 0)
        return false;
    const auto moved = std::chrono::system_clock::from_time_t(info.deletionDate);
    // Both ends are excluded: for a line of 12:00:00, a move at 11:50:01 fits, but one at 11:50:00
    // or 12:10:00 does not.
    return moved > entry.time - sameMove && moved < entry.time + sameMove;
}

TrashRestore::Holds TrashRestore::holds(const HistoryEntry& entry, std::string& why) const {
    if (!entry.trashEntry)
        return Holds::no;
    // Tested before trash_, which is empty for an unfit home too and would give the wrong
    // sentence. why is set just when the result is unchecked.
    if (homeProblem_) {
        why = "It could not be checked in the Trash, so it is not counted as freed. " +
              homeProblem_->description();
        return Holds::unchecked;
    }
    if (!trash_) {
        why = "It could not be checked in the Trash: your Trash ($XDG_DATA_HOME/Trash) is "
              "outside your home folder, so it is not counted as freed.";
        return Holds::unchecked;
    }
    const auto place = target(entry);
    if (!place)
        return Holds::no;
    platform::TrashLook look = opened_->look(*entry.trashEntry, entry.trashIdentity);
    if (look.unchecked) {
        why = std::move(*look.unchecked);
        return Holds::unchecked;
    }
    return look.info && !look.info->otherEntry && isTheCleansEntry(entry, *look.info, *place)
               ? Holds::yes
               : Holds::no;
}

TrashRestore::Found TrashRestore::look(const CleanHistory::Lines& history) const {
    Found found;
    std::string why;
    // Only the newest line naming an entry can be what is there.
    for (std::size_t i = 0; i < history.entries().size(); ++i) {
        const HistoryEntry& e = history.entries()[i];
        if (!e.trashEntry || history.newestNaming(*e.trashEntry) != i)
            continue;
        switch (holds(e, why)) {
        case Holds::yes:
            found.inTrash.insert(history.keyOf(i));
            break;
        case Holds::unchecked:
            found.unchecked.emplace(history.keyOf(i), why);
            break;
        case Holds::no:
            break;
        }
    }
    return found;
}

std::unordered_set<std::string> TrashRestore::inTrash(const CleanHistory::Lines& history) const {
    return look(history).inTrash;
}

std::unordered_set<std::string>
TrashRestore::backInPlace(const CleanHistory::Lines& history,
                          const std::unordered_set<std::string>& inTrash) const {
    std::unordered_set<std::string> items;
    for (std::size_t i = 0; i < history.entries().size(); ++i) {
        const HistoryEntry& e = history.entries()[i];
        if (!e.trashEntry || !e.trashIdentity || inTrash.contains(history.keyOf(i)))
            continue;
        const auto place = target(e);
        if (!place)
            continue;
        const auto now = platform::identityAt(*place);
        const platform::EntryIdentity& moved = *e.trashIdentity;
        // A file system may give a deleted file's inode number to a new one, so birth times must
        // agree as well when both are known. A missing birth time is not held against the item.
        if (now && now->type == moved.type && now->device == moved.device &&
            now->inode == moved.inode &&
            (!now->birthTime || !moved.birthTime || *now->birthTime == *moved.birthTime))
            items.insert(history.keyOf(i));
    }
    return items;
}

void TrashRestore::restore(const HistoryEntry& entry, const CleanHistory::Lines& history) {
    if (homeProblem_)
        refuse(EINVAL, homeProblem_->description());
    if (!entry.trashEntry)
        refuse(EINVAL, "It wasn\u2019t moved to the Trash, so there is nothing to put back.");
    if (!trash_)
        refuse(EXDEV, "Your Trash ($XDG_DATA_HOME/Trash) is outside your home folder, so "
                      "nothing is put back from it. Nothing was changed.");
    const auto place = target(entry);
    if (!place)
        refuse(EINVAL, "It wasn\u2019t in your home folder, so it stays in the Trash. Nothing "
                       "was changed.");
    // Its name in the Trash was taken by a later move: what is there is that one's.
    const auto claim = history.newestNaming(*entry.trashEntry);
    // True when the newest line naming this entry belongs to another item, which means that its
    // name in the Trash was used again.
    const bool later = claim && history.keyOf(*claim) != CleanHistory::itemKey(entry);
    // The refusals inside cover an info file that names this line's place. Otherwise the call at
    // the end decides, given the place and the recorded identity.
    if (const auto info = opened_->entryInfo(*entry.trashEntry, entry.trashIdentity);
        info && info->path == place->path()) {
        // isTheCleansEntry also says no to a missing date, so this test must come first, or the
        // message would blame a later clean.
        if (info->deletionDate == 0)
            refuse(EEXIST, "Its entry in the Trash doesn\u2019t say when it was moved there, so "
                           "it was left alone. Nothing was changed.");
        if (later || !isTheCleansEntry(entry, *info, *place))
            refuse(ENOENT, "It\u2019s no longer in the Trash: what is there under its name now "
                           "came from a later clean. Nothing was changed.");
    }
    opened_->restore(*entry.trashEntry, *place, entry.trashIdentity);
}

} // namespace sorvane
