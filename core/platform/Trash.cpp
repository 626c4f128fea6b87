#include "platform/Trash.h"
#include "platform/RemovalWalk.h"

#include "platform/FileAttributes.h"
#include "platform/UTF8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace sorvane::platform {

using namespace removal;

namespace {

// Why `now`, an entry of files/ on a Trash whose device is `trashDevice`, is not the
// entry `moved` describes; nothing when it is.
std::optional<std::string> notTheMovedEntry(const EntryIdentity& now,
                                            const std::optional<EntryIdentity>& moved,
                                            std::uint64_t trashDevice) {
    using Type = EntryIdentity::Type;
    const auto refusal = [](const char* what) {
        return "What is in the Trash under its name is " + std::string(what) +
               ", so it was left alone. Nothing was changed.";
    };
    // A clean never moves a link (the checks refuse one), and one put back could lead
    // anywhere.
    if (now.type == Type::link)
        return refusal("a link, which no clean moves there");
    // A line from before cleans recorded what they moved: what a clean can move.
    if (!moved)
        return now.type == Type::folder || now.type == Type::file
                   ? std::nullopt
                   : std::optional(refusal("neither a folder nor a file, which no clean moves "
                                           "there"));
    // A volume can come up with another device number (device-mapper, btrfs): then the
    // entry must be on the Trash's own. The birth time tells a reused inode number apart.
    const bool sameVolume = now.device == moved->device || now.device == trashDevice;
    const bool sameBirth = !now.birthTime || !moved->birthTime || now.birthTime == moved->birthTime;
    if (now.type != moved->type || !sameVolume || now.inode != moved->inode ||
        now.size != moved->size || now.allocatedBytes != moved->allocatedBytes || !sameBirth)
        return refusal("not what the clean moved there");
    return std::nullopt;
}

std::uint64_t deviceOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_dev) : 0;
}

// The name of the `attempt`th try in the Trash's files/ folder: the item's own name, then
// "NAME.2", "NAME.3"…, cut where needed (never inside a UTF-8 character) so that the info
// file's name, NAME.trashinfo, is no longer than a name may be. The info file's Path= keeps
// the whole name.
std::string trashEntryName(const std::string& name, unsigned attempt) {
    constexpr std::size_t longest = NAME_MAX - std::char_traits<char>::length(".trashinfo");
    const std::string suffix = attempt == 1 ? "" : "." + std::to_string(attempt);
    return name.substr(0, characterPrefix(name, longest - suffix.size())) + suffix;
}

// Percent-encodes all but the unreserved characters and "/", as a URL path.
std::string escapedPath(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0xF];
        }
    }
    return escaped;
}

std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

constexpr const char* trashVerb = "moved to the Trash";
constexpr const char* putBackVerb = "put back";

[[noreturn]] void refuseLinkedTrash(const std::string& folder, const char* verb) {
    throw RemovalError(ELOOP, {},
                       "The Trash folder " + folder + " is a symbolic link, so nothing was " +
                           (verb == trashVerb ? "moved to it." : "put back from it."));
}

// Opens `name` inside `parent`, refusing a link; with `create`, makes it first (mode 0700)
// when missing.
Descriptor trashFolderAt(int parent, const std::string& name, const std::string& shown,
                         const char* verb, bool create) {
    if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        failBefore(verb, errno);
    Descriptor folder(::openat(parent, name.c_str(), folderFlags));
    if (!folder.valid()) {
        const int error = errno;
        struct stat status;
        if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode))
            refuseLinkedTrash(shown, verb);
        failBefore(verb, error);
    }
    return folder;
}

// Creates the folders above the Trash when missing, mode 0700 as for our own data.
void createParents(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        if (::mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            failBefore(trashVerb, errno);
}

// Renames without replacing what is at the new name: 0, or the error number (EEXIST when
// something is there). A file system without RENAME_NOREPLACE gets a look first.
int renameWithoutReplacing(int fromFolder, const std::string& from, int toFolder,
                           const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat status;
    if (::fstatat(toFolder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A Trash's files/ and info/ folders. Folders above the Trash may be links (a dotfiles
// checkout, say); the Trash and its files/ and info/ may not. With `create`, whatever is
// missing of them is made.
struct OpenTrash {
    Descriptor files;
    Descriptor info;
    Descriptor top; // the Trash folder itself
};
OpenTrash openTrash(const std::string& trashFolder, const char* verb, bool create) {
    std::string trash = trashFolder;
    while (trash.size() > 1 && trash.back() == '/')
        trash.pop_back();
    const auto slash = trash.rfind('/');
    if (trash.empty() || trash[0] != '/' || slash == std::string::npos || trash == "/")
        failBefore(verb, EINVAL);
    const std::string above = slash == 0 ? "/" : trash.substr(0, slash);
    Descriptor aboveTrash(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!aboveTrash.valid() && errno == ENOENT && create) {
        createParents(trash);
        aboveTrash = Descriptor(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!aboveTrash.valid())
        failBefore(verb, errno);
    Descriptor trashFd =
        trashFolderAt(aboveTrash.get(), trash.substr(slash + 1), trash, verb, create);
    Descriptor files = trashFolderAt(trashFd.get(), "files", trash + "/files", verb, create);
    Descriptor info = trashFolderAt(trashFd.get(), "info", trash + "/info", verb, create);
    return {std::move(files), std::move(info), std::move(trashFd)};
}

// Undoes escapedPath; nothing when an escape is malformed or makes a NUL.
std::optional<std::string> unescapedPath(std::string_view text) {
    const auto digit = [](char c) -> int {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0')
            return std::nullopt;
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? digit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? digit(text[i + 2]) : -1;
        if (high < 0 || low < 0 || high * 16 + low == 0)
            return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

// A name of one entry in files/: what a history or a caller hands in must not reach
// outside it.
bool isEntryName(const std::string& entry) {
    return !entry.empty() && entry != "." && entry != ".." &&
           entry.find('/') == std::string::npos && entry.find('\0') == std::string::npos;
}

// The local times of info files' DeletionDate= lines as seconds, each text converted
// once: the entries one clean moved share a few seconds, and each conversion reads the
// time zone again.
class DeletionDates {
public:
    std::time_t operator()(const std::string& date) {
        const auto [known, added] = seconds_.try_emplace(date, 0);
        if (!added)
            return known->second;
        std::tm local{};
        if (std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &local.tm_year, &local.tm_mon,
                        &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec) == 6) {
            local.tm_year -= 1900;
            local.tm_mon -= 1;
            local.tm_isdst = -1;
            const std::time_t seconds = std::mktime(&local);
            known->second = seconds == static_cast<std::time_t>(-1) ? 0 : seconds;
        }
        return known->second;
    }

private:
    std::unordered_map<std::string, std::time_t> seconds_;
};

// An info file is a few hundred bytes: anything past 64 KiB is not one of ours.
constexpr std::size_t infoLimit = 64 * 1024;

std::optional<TrashInfo> parseInfo(const std::optional<std::string>& text, DeletionDates& dates);

// Reads an info file: a regular file, never through a link.
std::optional<TrashInfo> readInfo(int info, const std::string& entry, DeletionDates& dates) {
    return parseInfo(readRegularFileAt(info, entry + ".trashinfo", infoLimit, Links::refuse),
                     dates);
}

std::optional<TrashInfo> parseInfo(const std::optional<std::string>& text, DeletionDates& dates) {
    if (!text)
        return std::nullopt;
    TrashInfo result;
    bool inGroup = false;
    bool hasPath = false;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        std::string_view line(text->data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            inGroup = line == "[Trash Info]";
        } else if (inGroup && line.starts_with("Path=")) {
            auto path = unescapedPath(line.substr(5));
            if (!path)
                return std::nullopt;
            result.path = std::move(*path);
            hasPath = true;
        } else if (inGroup && line.starts_with("DeletionDate=")) {
            result.deletionDate = dates(std::string(line.substr(13)));
        }
    }
    if (!hasPath)
        return std::nullopt;
    return result;
}

// One of a Trash's own folders, open and listed, when it is a folder on the Trash's
// mount; anything else by that name is emptied away with the rest of the Trash. One that
// cannot be listed is named in `skipped`.
struct TrashPart {
    Descriptor folder;
    Identity identity;
    std::vector<Entry> entries;
};

std::optional<TrashPart> trashPart(int trash, const Identity& trashIdentity, const char* name,
                                   DirectoryReader& reader, std::vector<std::string>& skipped) {
    TrashPart part{Descriptor(::openat(trash, name, folderFlags)), {}, {}};
    if (!part.folder.valid() || !identityOf(part.folder.get(), part.identity) ||
        isOtherMount(trashIdentity, part.identity))
        return std::nullopt;
    if (const int error = listOwnFolder(part.folder.get(), reader, part.entries);
        error && error != ENOENT)
        skipped.push_back(name);
    return part;
}

constexpr std::string_view infoSuffix = ".trashinfo";

// Drops the lines of `entries` from the Trash's cache of folder sizes ("directorysizes": a
// line a folder, "SIZE MTIME NAME" with the name escaped), which file managers keep beside
// files/ and info/, so that none of them counts what has left. Best effort: the cache is
// only a cache, and one that is not a regular file of sensible size is left alone.
void forgetFolderSizes(int trash, const std::unordered_set<std::string>& entries) {
    const Descriptor cache(
        ::openat(trash, "directorysizes", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!cache.valid() || ::fstat(cache.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > (16 << 20))
        return;
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    if (::pread(cache.get(), text.data(), text.size(), 0) != status.st_size)
        return;
    std::string kept;
    bool dropped = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        start = end;
        std::string_view fields = line;
        while (!fields.empty() && (fields.back() == '\n' || fields.back() == '\r'))
            fields.remove_suffix(1);
        const auto first = fields.find(' ');
        const auto second = first == std::string_view::npos ? first : fields.find(' ', first + 1);
        if (second != std::string_view::npos) {
            const auto name = unescapedPath(fields.substr(second + 1));
            if (name && entries.contains(*name)) {
                dropped = true;
                continue;
            }
        }
        kept.append(line);
    }
    if (!dropped)
        return;
    const std::string temporary = "directorysizes." + std::to_string(::getpid()) + ".tmp";
    const Descriptor out(::openat(trash, temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        return;
    if (::write(out.get(), kept.data(), kept.size()) != static_cast<ssize_t>(kept.size()) ||
        ::renameat(trash, temporary.c_str(), trash, "directorysizes") != 0)
        ::unlinkat(trash, temporary.c_str(), 0);
}

} // namespace

std::vector<std::string> emptyTrash(const RemovalTarget& trash,
                                    const std::vector<std::string>& keep) {
    const std::vector<std::string> components = componentsOf(trash.relative, emptyVerb);
    const Descriptor own = openBelowRoot(trash, components, components.size(), emptyVerb);
    Identity identity;
    if (!identityOf(own.get(), identity))
        failBefore(emptyVerb, errno);
    const auto kept = [&keep](std::string_view name) {
        return std::find(keep.begin(), keep.end(), name) != keep.end();
    };
    std::vector<std::string> skipped;
    DirectoryReader reader(listingBuffer);
    Tally tally;
    Remover remover(tally, /*ownsBase=*/true);

    // The entries first: an entry's info file goes only once the entry is wholly gone, so
    // that what stays is still listed, with the place it came from.
    const std::optional<TrashPart> files = trashPart(own.get(), identity, "files", reader, skipped);
    if (files)
        for (const Entry& entry : files->entries)
            if (!kept(entry.name) && !remover.remove(files->folder.get(), files->identity, entry))
                skipped.push_back("files/" + entry.name);
    // Info files of entries that are gone (or never were) go too; those of entries that
    // stay are kept.
    const std::optional<TrashPart> info = trashPart(own.get(), identity, "info", reader, skipped);
    if (info)
        for (const Entry& entry : info->entries) {
            const std::string_view name = entry.name;
            if (name.ends_with(infoSuffix)) {
                const std::string base(name.substr(0, name.size() - infoSuffix.size()));
                struct stat status;
                if (kept(base) || (files && ::fstatat(files->folder.get(), base.c_str(), &status,
                                                      AT_SYMLINK_NOFOLLOW) == 0))
                    continue;
            }
            if (!remover.remove(info->folder.get(), info->identity, entry))
                skipped.push_back("info/" + entry.name);
        }
    // Whatever else the Trash holds (a size cache, a program's own folders).
    std::vector<std::string> parts;
    if (files)
        parts.push_back("files");
    if (info)
        parts.push_back("info");
    emptyOpenFolder(own.get(), skipped, parts);
    // Both stay (or come back) so the file manager and other programs can trash again.
    for (const char* name : {"files", "info"})
        if (::mkdirat(own.get(), name, 0700) != 0 && errno != EEXIST)
            skipped.push_back(name);
    return skipped;
}

TrashMove moveToTrash(const RemovalTarget& item, const std::string& trashFolder) {
    auto [parent, name] = openParent(item, trashVerb);
    Identity itemIdentity;
    if (!identityAt(parent.get(), name.c_str(), 0, itemIdentity))
        failBefore(trashVerb, errno);
    const auto [files, info, top] = openTrash(trashFolder, trashVerb, true);

    Identity filesIdentity;
    if (!identityOf(files.get(), filesIdentity))
        failBefore(trashVerb, errno);
    const auto otherVolume = [] {
        throw RemovalError(EXDEV, {},
                           "It\u2019s on another volume than the Trash, so it was left alone.");
    };
    if (!sameMount(itemIdentity, filesIdentity))
        otherVolume();

    const std::string record = "[Trash Info]\nPath=" + escapedPath(item.path()) +
                               "\nDeletionDate=" + localTimestamp() + "\n";
    for (unsigned attempt = 1; attempt < 100'000; ++attempt) {
        const std::string entry = trashEntryName(name, attempt);
        const std::string infoName = entry + ".trashinfo";
        // The info file claims the name: created exclusively, so two moves never share it.
        Descriptor infoFd(::openat(info.get(), infoName.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.valid()) {
            if (errno == EEXIST)
                continue;
            failBefore(trashVerb, errno);
        }
        const bool written = writeAll(infoFd.get(), record);
        const int writeError = errno;
        infoFd = Descriptor();
        if (!written) {
            ::unlinkat(info.get(), infoName.c_str(), 0);
            failBefore(trashVerb, writeError);
        }
        // A name in files/ without an info file stays as it is: never replaced.
        const std::optional<EntryIdentity> before = entryIdentity(parent.get(), name.c_str());
        const int renameError = renameWithoutReplacing(parent.get(), name, files.get(), entry);
        if (renameError == 0) {
            // What is there now, for putting back only that.
            const std::optional<EntryIdentity> moved = entryIdentity(files.get(), entry.c_str());
            return {entry, moved ? *moved : before.value_or(EntryIdentity{})};
        }
        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (renameError == EEXIST)
            continue;
        if (renameError == EXDEV)
            otherVolume();
        failBefore(trashVerb, renameError);
    }
    failBefore(trashVerb, EEXIST);
}

// Why a Trash that could not be opened cannot be checked, as the end of a sentence
// ("… could not be checked in the Trash: REASON."); nothing when it holds no entry to
// check: no Trash folder, or no files/ folder in it beside an info/ that is a folder or
// missing. `failure` is the opening's error, told when the folders look as they should.
std::optional<std::string> whyUnreadable(std::string trash, int failure) {
    while (trash.size() > 1 && trash.back() == '/')
        trash.pop_back();
    // What is at `path`: 0 for a folder, or the error (ENOENT when nothing is there,
    // ELOOP for a link, ENOTDIR for anything else).
    const auto folderAt = [](const std::string& path) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0)
            return errno;
        return S_ISDIR(status.st_mode) ? 0 : S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
    };
    const auto reason = [](const std::string& path, int error) {
        return error == ELOOP     ? path + " is a symbolic link"
               : error == ENOTDIR ? path + " is not a folder"
                                  : path + " could not be read (" + causeOf(error) + ")";
    };
    const int top = folderAt(trash);
    if (top == ENOENT)
        return std::nullopt;
    if (top != 0)
        return reason(trash, top);
    const int files = folderAt(trash + "/files");
    const int info = folderAt(trash + "/info");
    if (files != 0 && files != ENOENT)
        return reason(trash + "/files", files);
    if (info != 0 && info != ENOENT)
        return reason(trash + "/info", info);
    if (files == ENOENT)
        return std::nullopt;
    if (info == ENOENT)
        return trash + "/info is missing";
    return reason(trash, failure);
}

struct Trash::Opened {
    std::string path;
    OpenTrash folders;
    std::optional<RemovalError> failure;   // why the Trash could not be opened
    std::optional<std::string> unreadable; // why, then, its entries cannot be checked
    std::uint64_t device = 0;              // of files/
    std::unordered_set<std::string> putBack;
    DeletionDates dates;
    // info/ as listed at the first look, each name with its type: looking at many
    // entries then costs no look at an info file that isn't there, nor one to tell a
    // regular file before opening it. Empty and not `listed` when it could not be listed.
    bool listed = false;
    std::unordered_map<std::string, unsigned char> infoFiles;

    std::optional<std::string> infoText(const std::string& entry);
};

// An entry's info file, read as readRegularFileAt reads it (never opening what is not a
// regular file, never through a link), with the listing's type instead of a look of its
// own, and in one read when it is as long as the open file says.
std::optional<std::string> Trash::Opened::infoText(const std::string& entry) {
    const std::string name = entry + ".trashinfo";
    if (!std::exchange(listed, true)) {
        DirectoryReader reader(DirectoryReader::smallBufferSize);
        std::vector<Entry> entries;
        if (listEntries(folders.info.get(), reader, entries) == 0)
            for (Entry& e : entries)
                infoFiles.emplace(std::move(e.name), e.type);
        else {
            listed = false;
            infoFiles.clear();
        }
    }
    const auto asEver = [&] {
        return readRegularFileAt(folders.info.get(), name, infoLimit, Links::refuse);
    };
    if (!listed)
        return asEver();
    const auto found = infoFiles.find(name);
    if (found == infoFiles.end())
        return std::nullopt; // not there when it was listed, after the history was read
    if (found->second == DT_UNKNOWN)
        return asEver(); // a listing that does not tell
    if (found->second != DT_REG)
        return std::nullopt; // never opened
    const Descriptor fd(::openat(folders.info.get(), name.c_str(),
                                 O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        static_cast<std::uint64_t>(opened.st_size) > infoLimit)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(opened.st_size) + 1, '\0');
    ssize_t n;
    do
        n = ::read(fd.get(), text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n == opened.st_size) {
        text.resize(static_cast<std::size_t>(n));
        return text;
    }
    // Changed since it was opened: read as any small file is.
    return asEver();
}

Trash::Trash(const std::string& trashFolder)
    : opened_(std::make_unique<Opened>()) {
    opened_->path = trashFolder;
    while (opened_->path.size() > 1 && opened_->path.back() == '/')
        opened_->path.pop_back();
    try {
        opened_->folders = openTrash(trashFolder, putBackVerb, false);
        opened_->device = deviceOf(opened_->folders.files.get());
    } catch (const RemovalError& error) {
        opened_->failure = error;
        opened_->unreadable = whyUnreadable(trashFolder, error.code().value());
    }
}

Trash::~Trash() {
    if (opened_->putBack.empty())
        return;
    try {
        forgetFolderSizes(opened_->folders.top.get(), opened_->putBack);
    } catch (const std::exception&) {
        // Only a cache: one left as it was costs a file manager a recount.
    }
}

std::optional<TrashInfo> Trash::entryInfo(const std::string& entry,
                                          const std::optional<EntryIdentity>& moved) const {
    return look(entry, moved).info;
}

TrashLook Trash::look(const std::string& entry, const std::optional<EntryIdentity>& moved) const {
    const auto unchecked = [](std::string reason) {
        return TrashLook{std::nullopt, "It could not be checked in the Trash: " +
                                           std::move(reason) + ", so it is not counted as freed."};
    };
    // A name that can't be one in files/ is no entry there.
    if (!isEntryName(entry))
        return {};
    if (opened_->failure)
        return opened_->unreadable ? unchecked(*opened_->unreadable) : TrashLook{};
    const std::optional<EntryIdentity> now =
        entryIdentity(opened_->folders.files.get(), entry.c_str());
    if (!now) {
        const int error = errno;
        if (error == ENOENT || error == ENAMETOOLONG)
            return {};
        return unchecked(opened_->path + "/files/" + entry + " could not be read (" +
                         causeOf(error) + ")");
    }
    std::optional<std::string> other = notTheMovedEntry(*now, moved, opened_->device);
    std::optional<TrashInfo> info = parseInfo(opened_->infoText(entry), opened_->dates);
    if (info) {
        info->otherEntry = std::move(other);
        return {std::move(info), std::nullopt};
    }
    // Another entry under its name: the clean's own is gone.
    if (other)
        return {};
    return unchecked("its info file, " + opened_->path + "/info/" + entry +
                     ".trashinfo, is missing or could not be read");
}

std::optional<TrashInfo> trashEntryInfo(const std::string& trashFolder, const std::string& entry,
                                        const std::optional<EntryIdentity>& moved) {
    if (!isEntryName(entry))
        return std::nullopt;
    return Trash(trashFolder).entryInfo(entry, moved);
}

void Trash::restore(const std::string& entry, const RemovalTarget& item,
                    const std::optional<EntryIdentity>& moved) {
    const auto gone = [] {
        throw RemovalError(ENOENT, {},
                           "It\u2019s no longer in the Trash: the Trash was emptied, or it was "
                           "put back already. Nothing was changed.");
    };
    if (!isEntryName(entry))
        failBefore(putBackVerb, EINVAL);
    if (const auto& failure = opened_->failure) {
        if (failure->code().value() == ENOENT)
            gone();
        throw *failure;
    }
    const OpenTrash& trash = opened_->folders;
    const std::optional<EntryIdentity> now = entryIdentity(trash.files.get(), entry.c_str());
    if (!now) {
        if (errno == ENOENT)
            gone();
        failBefore(putBackVerb, errno);
    }
    const auto info = readInfo(trash.info.get(), entry, opened_->dates);
    if (!info || info->path != item.path())
        throw RemovalError(EEXIST, {},
                           "Its place in the Trash holds something else now, so it was left "
                           "alone. Nothing was changed.");
    if (const auto other = notTheMovedEntry(*now, moved, opened_->device))
        throw RemovalError(EEXIST, {}, *other);

    std::vector<std::string> components = componentsOf(item.relative, putBackVerb);
    if (components.empty())
        failBefore(putBackVerb, EINVAL);
    const auto folderGone = [&item] {
        const std::string path = item.path();
        throw RemovalError(ENOENT, {},
                           "The folder it came from, " + path.substr(0, path.rfind('/')) +
                               ", is gone, so it stays in the Trash. Nothing was changed.");
    };
    Descriptor parent;
    try {
        parent = openBelowRoot(item, components, components.size() - 1, putBackVerb);
    } catch (const RemovalError& error) {
        if (error.code().value() != ENOENT)
            throw;
        folderGone();
    }
    const std::string& name = components.back();
    const auto taken = [&item] {
        throw RemovalError(EEXIST, {},
                           "Something else is at " + item.path() +
                               " now, so it stays in the Trash. Nothing was changed.");
    };
    // Never over what is there: a name taken since the check is refused by the rename.
    if (const int error = renameWithoutReplacing(trash.files.get(), entry, parent.get(), name)) {
        if (error == EEXIST || error == ENOTEMPTY)
            taken();
        // Gone since the look: the entry, or the folder it goes back to.
        struct stat status;
        if (error == ENOENT &&
            ::fstatat(trash.files.get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            gone();
        if (error == ENOENT)
            folderGone();
        if (error == EXDEV)
            throw RemovalError(EXDEV, {},
                               "Its folder is on another volume than the Trash now, so it stays "
                               "in the Trash. Nothing was changed.");
        failBefore(putBackVerb, error);
    }
    // What went is what was looked at, or it goes back: something put under the entry's
    // name between the look and the move (a link, say) never stays at the item's place.
    const std::optional<EntryIdentity> placed = entryIdentity(parent.get(), name.c_str());
    if (!placed || placed->type != now->type || placed->device != now->device ||
        placed->inode != now->inode) {
        if (renameWithoutReplacing(parent.get(), name, trash.files.get(), entry) != 0 && placed &&
            placed->type == EntryIdentity::Type::link)
            ::unlinkat(parent.get(), name.c_str(), 0);
        throw RemovalError(EAGAIN, {},
                           "What is in the Trash under its name changed while it was being put "
                           "back, so it was not put back.");
    }
    // The info file goes with it, as a file manager puts an item back. One that stays is
    // an info file without its entry, which the next emptying of the Trash clears.
    ::unlinkat(trash.info.get(), (entry + ".trashinfo").c_str(), 0);
    opened_->putBack.insert(entry);
}

void restoreFromTrash(const std::string& trashFolder, const std::string& entry,
                      const RemovalTarget& item, const std::optional<EntryIdentity>& moved) {
    Trash(trashFolder).restore(entry, item, moved);
}

} // namespace sorvane::platform
