/*
 * Builds the text that tells the user which programs hold an item: the list comes first, and the
 * message adds advice worded for one program or several.
 */
#include "platform/ProcessUse.h"

namespace sorvane {

std::string inUseList(const std::vector<ProcessUse>& users) {
    constexpr std::size_t named = 3;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < users.size() && i < named; ++i)
        parts.push_back(users[i].program + " (PID " + std::to_string(users[i].pid) + ")");
    // The remainder is one more part, so "and" falls before it: five users give three names, then
    // "and 2 more".
    if (users.size() > named)
        parts.push_back(std::to_string(users.size() - named) + " more");
    std::string list = "In use by ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            list += i + 1 == parts.size() ? " and " : ", ";
        list += parts[i];
    }
    return list;
}

std::string inUseMessage(const std::vector<ProcessUse>& users) {
    return inUseList(users) +
           (users.size() == 1 ? ". Quit it, then clean again." : ". Quit them, then clean again.");
}

} // namespace sorvane
