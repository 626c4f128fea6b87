#include "platform/FileTreeWalk.h"

#include <cerrno>
#include <fts.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace sorvane::platform {

namespace {

FTS* traversal(void* p) {
    return static_cast<FTS*>(p);
}

} // namespace

FileTreeWalk::FileTreeWalk(const std::string& root) {
    // fts_open wants writable strings, hence the copy.
    std::string copy = root;
    char* const paths[] = {copy.data(), nullptr};
    // fts keeps its own copy of the root path.
    fts_ = ::fts_open(paths, FTS_NOCHDIR | FTS_PHYSICAL | FTS_XDEV, nullptr);
}

FileTreeWalk::~FileTreeWalk() {
    if (fts_)
        ::fts_close(traversal(fts_));
}

std::optional<FileTreeWalk::Entry> FileTreeWalk::next() {
    if (!fts_)
        return std::nullopt;
    FTSENT* entry = ::fts_read(traversal(fts_));
    current_ = entry;
    if (!entry)
        return std::nullopt;
    Kind kind = Kind::other;
    if (entry->fts_info == FTS_D)
        kind = Kind::directory;
    else if (entry->fts_info == FTS_F)
        kind = Kind::file;
    // The walk reaches entries by path, and paths stop at PATH_MAX.
    else if (entry->fts_errno == ENAMETOOLONG)
        kind = Kind::tooDeep;
    std::optional<FileIdentity> identity;
    // fts looked at every entry but those it could not stat.
    if (entry->fts_statp && entry->fts_info != FTS_NS && entry->fts_info != FTS_NSOK)
        identity = FileIdentity{
            deviceNumber(major(entry->fts_statp->st_dev), minor(entry->fts_statp->st_dev)),
            static_cast<unsigned long long>(entry->fts_statp->st_ino)};
    return Entry{kind, std::string_view(entry->fts_path, entry->fts_pathlen),
                 std::string_view(entry->fts_name, entry->fts_namelen),
                 static_cast<int>(entry->fts_level), identity};
}

void FileTreeWalk::skipChildren() {
    if (fts_ && current_)
        ::fts_set(traversal(fts_), static_cast<FTSENT*>(current_), FTS_SKIP);
}

} // namespace sorvane::platform
