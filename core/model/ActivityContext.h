#pragma once

#include "platform/Date.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The last-use signals of a finding, kept so the user can see why a date was chosen.
struct ActivityContext {
    enum class Source { lastCommit, gitActivity, manifest, folder };

    struct Signal {
        Source source;
        std::optional<Date> date;
        std::optional<std::string> detail;
        friend bool operator==(const Signal&, const Signal&) = default;
    };

    Source source = Source::folder;
    std::optional<std::string> repositoryPath;
    std::optional<std::string> branch;
    std::optional<Date> lastCommitDate;
    std::optional<std::string> lastCommitSubject;
    std::optional<Date> gitActivityDate;
    std::optional<Date> manifestDate;
    std::optional<std::string> manifestName;
    std::optional<Date> folderDate;
    std::optional<Date> finderMetadataDate;

    // The four signals, always in the order last commit, git activity, manifest,
    // folder. The Finder metadata date is never a signal.
    std::vector<Signal> signals() const;

    friend bool operator==(const ActivityContext&, const ActivityContext&) = default;
};

std::string_view rawValue(ActivityContext::Source source);
std::optional<ActivityContext::Source> activitySourceFromRaw(std::string_view raw);
std::string_view label(ActivityContext::Source source);

} // namespace sorvane
