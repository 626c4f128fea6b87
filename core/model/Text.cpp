/*
 * Splits, trims, joins and changes the case of UTF-8 text. Two helpers classify characters:
 * newlineLength works on raw bytes and drives nonEmptyLines, while isWhiteSpace takes a decoded
 * code point and drives trimmed. The remaining functions look only at ASCII bytes, so multi-byte
 * characters pass through them whole. Results are new strings, except that splitLines returns
 * views into its argument.
 */
#include "model/Text.h"

#include "platform/UTF8.h"

#include <algorithm>
#include <utility>

namespace sorvane {

namespace {

// The code point of the valid UTF-8 sequence at `at`, and its length.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
    const UTF8Sequence sequence = decodeUTF8(text, at);
    return {sequence.codePoint, sequence.length};
}

// Covers the newline characters too, so trimmed needs no separate test for them. The 0x2000 range
// stops at 0x200A, which leaves the zero-width space 0x200B in place.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length of the newline character at `i`, or 0: LF, VT, FF, CR, NEL, LS, PS.
std::size_t newlineLength(std::string_view text, std::size_t i) {
    // The cast matters where char is signed: a byte such as 0xC2 would be negative and never equal
    // the constants below.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x0A && c <= 0x0D)
        return 1;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85)
        return 2;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[i + 2]) == 0xA9))
        return 3;
    return 0;
}

} // namespace

std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The end of the text counts as a one-byte newline, which flushes a last line that has none.
    // CR LF needs no special case: in "a\r\nb" the CR ends "a", the LF then closes an empty line
    // that is dropped, and the end closes "b".
    for (std::size_t i = 0; i <= text.size();) {
        const std::size_t length = i < text.size() ? newlineLength(text, i) : 1;
        if (length == 0) {
            ++i;
            continue;
        }
        if (i > start)
            lines.emplace_back(text.substr(start, i - start));
        i += length;
        start = i;
    }
    return lines;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // "a\n\nb\n" gives "a", "" and "b": after the last newline start equals the size and the loop
    // stops. A CR before the newline stays in its line. The views are valid only as long as the
    // caller's buffer.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [c, length] = codePointAt(text, begin);
        if (!isWhiteSpace(c))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    // Steps back a whole character at a time, since white space can take several bytes: a final
    // U+3000 moves end by three. The bound `end > begin` makes text of white space alone come out
    // empty.
    while (end > begin) {
        // Where the last character before `end` begins.
        const std::size_t start = begin + characterPrefix(text.substr(begin), end - 1 - begin);
        if (!isWhiteSpace(codePointAt(text, start).first))
            break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string trimmedSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Must come before the substr below, which throws when its start is npos. Once first is found,
    // last exists as well.
    if (first == std::string_view::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Empty items still get their separator: "a", "" and "b" joined with "," give "a,,b".
        if (i > 0)
            out += separator;
        out += items[i];
    }
    return out;
}

std::string lowercased(std::string text) {
    // Uses a plain range test instead of tolower, so the locale has no effect and bytes of
    // multi-byte characters stay as they are.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

std::string capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

} // namespace sorvane
