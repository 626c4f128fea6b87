/*
 * Finds where characters begin and end in bytes that need not be UTF-8. Checking and repairing
 * both walk the text through decodeUTF8 and step by what it reports; a repair also steps over
 * invalid pieces, which are at least one byte long, so its loop ends. The two prefix functions
 * decode nothing and go by continuation bytes alone, so their cuts are sure to fall between
 * characters just when the text is well formed.
 */
#include "platform/UTF8.h"

namespace sorvane {

namespace {

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

UTF8Sequence decodeUTF8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1, 0};
    std::size_t trailing = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return {0, 0, 1};
    }
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 trailing bytes: 0xE2 & 0x0F gives
    // 2.
    char32_t codePoint = lead & (0x3F >> trailing);
    std::size_t j = at + 1;
    for (std::size_t k = 0; k < trailing && j < text.size(); ++k, ++j) {
        const auto c = static_cast<unsigned char>(text[j]);
        if (c < (k == 0 ? low : 0x80) || c > (k == 0 ? high : 0xBF))
            break;
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    // j stops at the first byte that doesn't fit: E2 82 41 gives invalid 2 and leaves 41 to be
    // decoded by itself.
    if (j - at == trailing + 1)
        return {codePoint, trailing + 1, 0};
    return {0, 0, j - at};
}

bool isValidUTF8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = decodeUTF8(text, i).length;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string repairedUTF8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (const UTF8Sequence sequence = decodeUTF8(bytes, i); sequence.length != 0) {
            text.append(bytes.substr(i, sequence.length));
            i += sequence.length;
        } else {
            text += "\uFFFD";
            i += sequence.invalid;
        }
    }
    return text;
}

std::size_t characterPrefix(std::string_view text, std::size_t limit) {
    if (limit >= text.size())
        return text.size();
    // With C3 A9 and limit 1, text[1] is a continuation byte, so the cut moves back to 0.
    while (limit > 0 && isContinuation(text[limit]))
        --limit;
    return limit;
}

std::size_t prefixOfCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        ++end;
        while (end < text.size() && isContinuation(text[end]))
            ++end;
    }
    return end;
}

} // namespace sorvane
