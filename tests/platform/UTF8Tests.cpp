#include "platform/UTF8.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane {
namespace {

// Every kind of sequence, well formed or not: the code point and length read, whether the
// whole text is valid, and the text repaired, one U+FFFD per maximal invalid piece.
TEST(UTF8, DecodesValidatesAndRepairs) {
    struct Case {
        std::string bytes;
        char32_t codePoint; // of the first sequence, 0 when none
        std::size_t length;
        std::size_t invalid;
        std::string repaired;
    };
    const Case cases[] = {
        {"a", U'a', 1, 0, "a"},
        {"\xC3\xA9", U'\u00E9', 2, 0, "\u00E9"},
        {"\xE2\x80\xA8", U'\u2028', 3, 0, "\u2028"},
        {"\xF0\x9F\x93\x81", U'\U0001F4C1', 4, 0, "\U0001F4C1"},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, 0, "\U0010FFFF"},
        {"\xC0\xAF", 0, 0, 1, "\uFFFD\uFFFD"},                     // overlong, two bytes
        {"\xE0\x80\xAF", 0, 0, 1, "\uFFFD\uFFFD\uFFFD"},           // overlong, three bytes
        {"\xED\xA0\x80", 0, 0, 1, "\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", 0, 0, 1, "\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xE2\x80", 0, 0, 2, "\uFFFD"},                           // cut short at the end
        {"\xE2\x80x", 0, 0, 2, "\uFFFDx"},                         // cut short before a character
        {"\x80", 0, 0, 1, "\uFFFD"},                               // a continuation byte alone
        {"\xFF\xFE", 0, 0, 1, "\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repaired);
        const UTF8Sequence sequence = decodeUTF8(c.bytes, 0);
        EXPECT_EQ(sequence.codePoint, c.codePoint);
        EXPECT_EQ(sequence.length, c.length);
        EXPECT_EQ(sequence.invalid, c.invalid);
        EXPECT_EQ(isValidUTF8(c.bytes), c.length == c.bytes.size());
        EXPECT_EQ(repairedUTF8(c.bytes), c.repaired);
        EXPECT_TRUE(isValidUTF8(repairedUTF8(c.bytes)));
    }
    EXPECT_TRUE(isValidUTF8(""));
    EXPECT_FALSE(isValidUTF8("caf\xC3\xA9\xFF"));
}

// A cut never leaves the first bytes of a character behind, and counting characters steps
// over whole ones.
TEST(UTF8, CutsBetweenCharacters) {
    const std::string text = "a\u00E9\U0001F4C1"; // 1 + 2 + 4 bytes
    const std::size_t prefixes[] = {0, 1, 1, 3, 3, 3, 3, 7, 7};
    for (std::size_t limit = 0; limit < std::size(prefixes); ++limit)
        EXPECT_EQ(characterPrefix(text, limit), prefixes[limit]) << limit;
    EXPECT_EQ(characterPrefix("\xFF\x80\x80", 2), 0u); // not UTF-8: never before a continuation
    EXPECT_EQ(characterPrefix("ab\xFF", 2), 2u);

    EXPECT_EQ(prefixOfCharacters(text, 0), 0u);
    EXPECT_EQ(prefixOfCharacters(text, 2), 3u);
    EXPECT_EQ(prefixOfCharacters(text, 3), 7u);
    EXPECT_EQ(prefixOfCharacters(text, 9), 7u);
}

} // namespace
} // namespace sorvane
