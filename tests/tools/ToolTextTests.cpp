/*
 * Checks the plain-text helpers around running command-line tools: the wording of errors, the
 * cleaning of captured output and the building of the directory list searched for tools. Most
 * cases sit in tables of input and expected result, and each failure prints its input. The search
 * path is tested in two stages: directories are first parsed from a shell's output, then merged
 * with a fixed list. No tool or shell is started; all inputs are literals.
 */
#include "tools/ToolRunner.h"

#include <gtest/gtest.h>

using namespace sorvane;

TEST(ToolRunnerError, LimitInWordsAndDescriptions) {
    // Seconds are rounded to a whole number first, halves upwards, and only then is the unit
    // chosen: 59.5 becomes 60 and so "1 minute". Minutes appear only when they divide evenly, so
    // 61 stays in seconds, and there is no larger unit: 3600 gives "60 minutes".
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0 seconds"},    {0.4, "0 seconds"},   {0.5, "1 second"},     {1, "1 second"},
        {2.5, "3 seconds"},  {15, "15 seconds"},   {59.4, "59 seconds"},  {59.5, "1 minute"},
        {60, "1 minute"},    {61, "61 seconds"},   {90, "90 seconds"},    {120, "2 minutes"},
        {600, "10 minutes"}, {3600, "60 minutes"}, {3601, "3601 seconds"}};
    for (const auto& [seconds, words] : cases)
        EXPECT_EQ(timeLimitInWords(seconds), words) << seconds;

    const ToolRunnerError missing = ToolRunnerError::toolNotFound("pnpm");
    EXPECT_EQ(missing.kind(), ToolRunnerError::Kind::toolNotFound);
    EXPECT_EQ(missing.description(), "`pnpm` is not installed or not on PATH");

    // The limit is kept as the number given, while the description words it as above: 600 / 60 =
    // 10 minutes.
    const ToolRunnerError late = ToolRunnerError::timedOut("git", 600);
    EXPECT_EQ(late.kind(), ToolRunnerError::Kind::timedOut);
    EXPECT_EQ(late.name(), "git");
    EXPECT_EQ(late.seconds(), 600);
    EXPECT_EQ(late.description(), "`git` did not finish within 10 minutes and was stopped");
    EXPECT_STREQ(late.what(), late.description().c_str());
}

TEST(ToolOutputText, ReplacesInvalidUtf8AndTrimsWhiteSpace) {
    // A sequence cut short yields one U+FFFD for its valid prefix, but bytes that can never begin
    // a valid sequence are replaced one by one. The literal after \xFF is split because a hex
    // escape would otherwise take in the following "b" as another digit.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {" \t\r\n plain \n\n", "plain"},
        {"inner  space\nkept", "inner  space\nkept"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\u00E9 \u20AC \U0001F600"},
        {"a\xFF"
         "b",
         "a\uFFFDb"},
        {"\xC0\x80", "\uFFFD\uFFFD"},                     // overlong: each byte on its own
        {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},           // overlong three-byte form
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},           // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"x\xE2\x82", "x\uFFFD"},                         // cut short at the end: one replacement
        {"\xE2\x82x", "\uFFFDx"},                         // cut short before ASCII
        {"\xA9\xA9ok", "\uFFFD\uFFFDok"}, // stray continuation bytes, as after a cut
        {"\xF0\x9F\x98", "\uFFFD"},
        {"\u00A0\u3000wide\u2028\u0085", "wide"}, // Unicode white space and newlines
        {"\u200Bzero", "\u200Bzero"},             // zero width space is not white space
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(toolOutputText(bytes), text) << testing::PrintToString(bytes);
}

TEST(ToolRunnerSearchPath, ShellOutputBetweenTheLastMarkers) {
    using List = std::vector<std::string>;
    // The pair is the last \x1e that precedes the closing \x1f. Empty entries between colons are
    // dropped. An empty pair gives an empty list instead of falling back to the whole output.
    const std::vector<std::pair<std::string, List>> cases{
        {"\x1e/a:/b\x1f", {"/a", "/b"}},
        {"Welcome!\nlast login\x1e/a:/b\x1f\nbye", {"/a", "/b"}},
        {"\x1e/old\x1f noise \x1e/new:/x\x1f", {"/new", "/x"}},
        {"\x1e/a\x1e/b:/c\x1f", {"/b", "/c"}},
        {"::/a::/b:", {"/a", "/b"}}, // no markers: the whole output
        {"/a\x1f", {"/a\x1f"}},      // a lone end marker is no pair
        {"\x1e/a", {"\x1e/a"}},
        {"\x1f/a\x1e", {"\x1f/a\x1e"}}, // in the wrong order
        {"\x1e\x1f", {}},
        {"", {}},
    };
    for (const auto& [output, directories] : cases)
        EXPECT_EQ(searchPathFromShellOutput(output), directories) << testing::PrintToString(output);
}

TEST(ToolRunnerSearchPath, FixedFoldersFollowTheShellsWithoutDuplicates) {
    // Order matters here, since comparing vectors checks position as well as content.
    const std::vector<std::string> fixed{"/opt/homebrew/bin",
                                         "/usr/local/bin",
                                         "/usr/bin",
                                         "/bin",
                                         "/usr/sbin",
                                         "/sbin",
                                         "/h/.local/share/mise/shims",
                                         "/h/Library/pnpm",
                                         "/h/.bun/bin",
                                         "/Applications/Docker.app/Contents/Resources/bin",
                                         "/h/.local/bin",
                                         "/h/.cargo/bin",
                                         "/h/go/bin",
                                         "/h/.local/share/pnpm",
                                         "/home/linuxbrew/.linuxbrew/bin",
                                         "/snap/bin"};
    EXPECT_EQ(searchDirectoriesFrom({}, "/h"), fixed);
    // A trailing slash on the home folder must not produce "/h//.local/bin" and the like.
    EXPECT_EQ(searchDirectoriesFrom({}, "/h/"), fixed);

    // The shell's directories come first, each at its first occurrence; the 14 fixed ones not
    // already listed follow in their usual order, 18 in all.
    std::vector<std::string> expected{"/x", "/usr/bin", "/h/.cargo/bin", "/y"};
    for (const std::string& directory : fixed)
        if (directory != "/usr/bin" && directory != "/h/.cargo/bin")
            expected.push_back(directory);
    EXPECT_EQ(
        searchDirectoriesFrom({"/x", "/usr/bin", "/x", "/h/.cargo/bin", "/y", "/usr/bin"}, "/h"),
        expected);
}
