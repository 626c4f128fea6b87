/*
 * Splits, normalizes, joins and compares slash-separated paths, keeping no state between calls.
 * standardizePath resolves the names from pathComponents on a stack, then joins them again.
 * parentPath and lastPathComponent first trim through one helper, so both agree where the last
 * name begins.
 */
#include "platform/Paths.h"

namespace sorvane {

// The views point into the text of `path`, which must outlive them.
std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

std::string standardizePath(std::string_view path) {
    if (path.empty())
        return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> parts;
    for (const std::string_view part : pathComponents(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // "a/../../b" pushes and pops "a", keeps the second ".." and ends as "../b"; a kept
            // ".." is never popped, since the folder it leaves is unknown.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const std::string_view part : parts) {
        if (absolute || !result.empty())
            result += '/';
        result += part;
    }
    if (result.empty())
        return absolute ? "/" : ".";
    return result;
}

namespace {

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

std::string parentPath(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return "/";
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // "/a" leaves nothing before its slash, meaning the root; "a//b" leaves "a/", hence the second
    // trim.
    std::string_view parent = withoutTrailingSlashes(path.substr(0, slash));
    if (parent.empty())
        return "/";
    return std::string(parent);
}

std::string lastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return "/";
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string result(folder);
    // An empty `folder` gets the slash too: "" and "a" give "/a".
    if (result.empty() || result.back() != '/')
        result += '/';
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    result += name;
    return result;
}

bool isInside(std::string_view path, std::string_view folder) {
    // The root already ends in its slash; the test below would want another at index 1.
    if (folder == "/")
        return path.size() > 1 && path.front() == '/';
    // The slash check keeps "/abc" out of "/a"; the length test before it keeps the index in
    // range.
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder &&
           path[folder.size()] == '/';
}

} // namespace sorvane
