#pragma once

#include "model/ActivityContext.h"
#include "platform/Date.h"
#include "scan/GitActivityReader.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sorvane {

// The newest package manifest or lock file of a project folder.
struct Manifest {
    Date date;
    std::string name;
    friend bool operator==(const Manifest&, const Manifest&) = default;
};

// Dates a project folder by the newest of its signals: manifest, folder change, last
// commit, git activity (ties go to the earlier of these). Safe to call from several
// threads; the cache lock is never held while the disk is read.
class ActivityResolver {
public:
    struct Resolution {
        std::optional<Date> lastActivity;
        ActivityContext context;
    };

    Resolution resolve(const std::string& folder, const std::optional<RepoActivity>& repo);

    // newestManifest, searched once per folder.
    std::optional<Manifest> manifest(const std::string& folder);

    // The newest manifest in `folder`: the fixed candidate names in order, then the
    // entries ending in a project-file suffix (".csproj", ".sln", ...) in listing order.
    // Each entry's own modification time counts (a symbolic link is not followed); among
    // equal times the earlier candidate wins. Not remembered.
    static std::optional<Manifest> newestManifest(const std::string& folder);

private:
    std::mutex lock_;
    std::map<std::string, std::optional<Manifest>> manifests_;
};

} // namespace sorvane
