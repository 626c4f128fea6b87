#pragma once

// A physical walk of one folder tree: the working directory is never changed, symbolic
// links are reported but never followed, and other mounted volumes are not entered.

#include "platform/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvane::platform {

class FileTreeWalk {
public:
    enum class Kind {
        directory, // a folder on the way down; its children follow unless skipped
        file,      // a regular file
        tooDeep,   // an entry whose path is too long to reach; the walk goes on elsewhere
        other      // symbolic links, unreadable folders, folders on the way up, errors
    };

    struct Entry {
        Kind kind;
        std::string_view path; // valid until the next call to next()
        std::string_view name;
        int level; // 0 for the root
        // What the entry is, as the walk looked at it (a link's own); nothing for what it
        // could not look at.
        std::optional<FileIdentity> identity;
    };

    explicit FileTreeWalk(const std::string& root);
    ~FileTreeWalk();
    FileTreeWalk(const FileTreeWalk&) = delete;
    FileTreeWalk& operator=(const FileTreeWalk&) = delete;

    // The next entry in traversal order, or nothing at the end.
    std::optional<Entry> next();

    // Do not descend into the directory that next() returned last.
    void skipChildren();

private:
    // The traversal and its current entry; <fts.h> stays out of this header.
    void* fts_ = nullptr;
    void* current_ = nullptr;
};

} // namespace sorvane::platform
