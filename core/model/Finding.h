#pragma once

#include "model/ActivityContext.h"
#include "model/CleanupAction.h"
#include "model/FindingKind.h"
#include "model/Risk.h"
#include "model/SharedFiles.h"
#include "platform/Date.h"
#include "platform/ProcessUse.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

// Extra facts about a finding, under fixed text keys ("true" for a boolean).
namespace MetadataKey {
inline constexpr const char* unreadable = "unreadable";
inline constexpr const char* inGit = "inGit";
inline constexpr const char* kind = "kind";
inline constexpr const char* project = "project";
inline constexpr const char* artifact = "artifact";
inline constexpr const char* udid = "udid";
inline constexpr const char* gitDir = "gitDir";
inline constexpr const char* mainRepo = "mainRepo";
inline constexpr const char* branch = "branch";
} // namespace MetadataKey

// One cleanable item. The first four fields never change once made.
struct Finding {
    std::string categoryID;
    FindingKind kind = FindingKind::knownLocation;
    std::string title;
    std::string path;
    std::int64_t allocatedBytes = 0;
    std::int64_t exclusiveBytes = 0;
    std::optional<Date> lastActivity;
    std::optional<SharedFiles> sharedFiles;
    std::optional<ActivityContext> context;
    Risk risk = Risk::safe;
    CleanupAction action;
    std::vector<std::string> notes;
    std::map<std::string, std::string> metadata;
    // The user's programs that used something inside it when it was scanned.
    std::vector<ProcessUse> inUse;

    Finding() = default;
    // Made with every field but `sharedFiles` and `context`, which start absent.
    Finding(std::string categoryID, FindingKind kind, std::string title, std::string path,
            std::int64_t allocatedBytes, std::int64_t exclusiveBytes,
            std::optional<Date> lastActivity, Risk risk, CleanupAction action,
            std::vector<std::string> notes = {}, std::map<std::string, std::string> metadata = {});

    // `categoryID` + "|" + `path`: keys selections and clean outcomes.
    std::string id() const { return categoryID + "|" + path; }

    bool isUnreadable() const { return metadataIs(MetadataKey::unreadable, "true"); }
    bool isInGit() const { return metadataIs(MetadataKey::inGit, "true"); }
    // Whether cleaning waits while a program uses it: every action but the one run through
    // the service that owns the data (Docker prunes through its daemon, which always holds
    // it), and nothing that is only reported.
    bool waitsForPrograms() const;
    // Whether removing it alone frees notably less than its size (under nine tenths), as
    // the tables, the browser and the app show beside its size; never for one that could
    // not be read.
    bool freesNotablyLess() const;
    std::optional<std::string> kindLabel() const;

    friend bool operator==(const Finding&, const Finding&) = default;

private:
    bool metadataIs(const char* key, const char* value) const;
};

} // namespace sorvane

template <> struct std::hash<sorvane::Finding> {
    // Hashes a subset of the fields that equality compares, so equal findings hash equal.
    std::size_t operator()(const sorvane::Finding& f) const noexcept {
        std::size_t h = std::hash<std::string>{}(f.categoryID);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(f.path));
        mix(std::hash<std::string>{}(f.title));
        mix(std::hash<std::int64_t>{}(f.allocatedBytes));
        mix(std::hash<std::int64_t>{}(f.exclusiveBytes));
        mix(static_cast<std::size_t>(f.risk));
        mix(f.notes.size());
        mix(f.metadata.size());
        return h;
    }
};
