/*
 * Turns stored activity data into a uniform list of signals and converts each source to and from
 * text. signals() builds one row per source whether or not a date was found. rawValue and label
 * are plain switches, and activitySourceFromRaw reverses rawValue by searching it.
 */
#include "model/ActivityContext.h"

namespace sorvane {

std::vector<ActivityContext::Signal> ActivityContext::signals() const {
    std::vector<Signal> list;
    list.reserve(4);
    // Stays empty without a commit subject; otherwise the subject is wrapped in curly quotes.
    std::optional<std::string> subject;
    if (lastCommitSubject)
        subject = "\u201C" + *lastCommitSubject + "\u201D";
    list.push_back({Source::lastCommit, lastCommitDate, subject});
    // The detail depends on the repository path, not on the date, so either can be present without
    // the other.
    list.push_back(
        {Source::gitActivity, gitActivityDate,
         repositoryPath ? std::optional<std::string>("index \u00B7 HEAD log") : std::nullopt});
    list.push_back({Source::manifest, manifestDate, manifestName});
    list.push_back({Source::folder, folderDate, std::string("project folder")});
    return list;
}

std::string_view rawValue(ActivityContext::Source source) {
    switch (source) {
    case ActivityContext::Source::lastCommit:
        return "lastCommit";
    case ActivityContext::Source::gitActivity:
        return "gitActivity";
    case ActivityContext::Source::manifest:
        return "manifest";
    case ActivityContext::Source::folder:
        return "folder";
    }
    return "";
}

std::optional<ActivityContext::Source> activitySourceFromRaw(std::string_view raw) {
    using S = ActivityContext::Source;
    // A source left out of this list would have a raw value that cannot be read back.
    for (S source : {S::lastCommit, S::gitActivity, S::manifest, S::folder})
        if (rawValue(source) == raw)
            return source;
    return std::nullopt;
}

std::string_view label(ActivityContext::Source source) {
    switch (source) {
    case ActivityContext::Source::lastCommit:
        return "last commit";
    case ActivityContext::Source::gitActivity:
        return "git activity";
    case ActivityContext::Source::manifest:
        return "manifest change";
    case ActivityContext::Source::folder:
        return "folder change";
    }
    return "";
}

} // namespace sorvane
