#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane {
namespace {

// One splitter for every path: the names between slashes, "." and ".." kept for the caller,
// and the standardized form built on it.
TEST(Paths, SplitsIntoComponentsAndStandardizes) {
    struct Case {
        std::string path;
        std::vector<std::string_view> components;
        std::string standardized;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"/", {}, "/"},
        {"//a///b/", {"a", "b"}, "/a/b"},
        {"a/./b/../c", {"a", ".", "b", "..", "c"}, "a/c"},
        {"/../a", {"..", "a"}, "/a"},
        {"../a/..", {"..", "a", ".."}, ".."},
        {"./", {"."}, "."},
        {std::string("a\0b/c", 5), {std::string_view("a\0b", 3), "c"}, std::string("a\0b/c", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathComponents(c.path), c.components);
        EXPECT_EQ(standardizePath(c.path), c.standardized);
    }
}

} // namespace
} // namespace sorvane
