#pragma once

// UTF-8, decoded and checked in one place for every layer: names of files need not be
// UTF-8, and texts shown, written to JSON or cut short must not break a character.

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

// What the bytes at one place of a text are: a well-formed sequence (`length` bytes that
// encode `codePoint`), or, with `length` 0, none, and then `invalid` is the length of the
// maximal piece that begins none (at least 1), which a repair turns into one U+FFFD.
struct UTF8Sequence {
    char32_t codePoint = 0;
    std::size_t length = 0;
    std::size_t invalid = 0;
};

// The sequence at `at`, which must be inside `text`. Overlong forms, surrogates and code
// points beyond U+10FFFF are not well formed.
UTF8Sequence decodeUTF8(std::string_view text, std::size_t at);

// True when `text` is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// `bytes` as UTF-8 text: each maximal invalid piece becomes one U+FFFD.
std::string repairedUTF8(std::string_view bytes);

// The length of the longest prefix of `text` of at most `limit` bytes that does not end
// inside a character: a cut there never leaves the first bytes of a sequence behind.
// Bytes that are not UTF-8 are cut anywhere but before a continuation byte.
std::size_t characterPrefix(std::string_view text, std::size_t limit);

// The length of the prefix of `text` that holds its first `count` characters.
std::size_t prefixOfCharacters(std::string_view text, std::size_t count);

} // namespace sorvane
