#pragma once

// Lexical path helpers: they work on the text alone and never touch the disk, so a
// symbolic link along the way is not resolved.

#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// The names between the slashes of `path`, without the empty ones its slashes make: "."
// and ".." stay as they are, for the caller to resolve or refuse.
std::vector<std::string_view> pathComponents(std::string_view path);

// Removes "." components, empty components and trailing slashes, and resolves ".."
// against the component before it ("/.." stays "/"). A relative path keeps the ".."
// that cannot be resolved; an empty result is ".". The empty path stays empty.
std::string standardizePath(std::string_view path);

// The path without its last component: "/a/b" gives "/a", "/a" gives "/", "/" gives "/",
// "a" gives "". Trailing slashes are ignored.
std::string parentPath(std::string_view path);

// The last component: "/a/b/" gives "b", "/" gives "/".
std::string lastPathComponent(std::string_view path);

// `folder` and `name` joined by exactly one slash.
std::string joinPath(std::string_view folder, std::string_view name);

// True when `path` lies strictly inside `folder` (both standardized).
bool isInside(std::string_view path, std::string_view folder);

} // namespace sorvane
