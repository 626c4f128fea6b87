/*
 * Converts bytes to Base64 text and back by packing three bytes into a 24-bit number and cutting
 * it into four 6-bit values, or the reverse. encode picks characters from the alphabet; decode
 * uses a reverse table built from that same string at compile time, so the two directions cannot
 * disagree.
 */
#include "model/Base64.h"

#include <array>
#include <cstdint>

namespace sorvane::Base64 {

namespace {
constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet stay at -1, which is how decode spots them. The index goes through
// unsigned char because a plain char may be negative.
constexpr std::array<std::int8_t, 256> makeReverse() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr std::array<std::int8_t, 256> reverse = makeReverse();
} // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // For example, "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
        const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero: "M" alone gives 19 and 16, so "TQ==".
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += rest == 2 ? alphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    // Empty text passes this test, skips the loop and gives an empty string, not nothing.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            if (c == '=') {
                // Padding only at the end of the last group, in its last one or two places.
                if (!last || j < 2)
                    return std::nullopt;
                ++padding;
                // Padding still shifts, so the real bytes end up at the same bit positions as in a
                // full group.
                v <<= 6;
                continue;
            }
            if (padding > 0)
                return std::nullopt;
            const std::int8_t value = reverse[static_cast<unsigned char>(c)];
            if (value < 0)
                return std::nullopt;
            v = v << 6 | static_cast<std::uint32_t>(value);
        }
        out += static_cast<char>(v >> 16 & 0xFF);
        if (padding < 2)
            out += static_cast<char>(v >> 8 & 0xFF);
        if (padding < 1)
            out += static_cast<char>(v & 0xFF);
    }
    return out;
}

} // namespace sorvane::Base64
