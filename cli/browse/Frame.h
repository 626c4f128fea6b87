#pragma once

// What the terminal browser draws: lines of styled text that fit the screen, made by the
// screen model and written by the terminal writer, which knows nothing else.

#include <cstddef>
#include <string>
#include <vector>

namespace sorvane::cli::browse {

// How a piece of text looks; the writer maps each to colours and attributes, or to
// attributes alone on a monochrome terminal or under NO_COLOR.
enum class Style { plain, dim, strong, bar, cursor, safe, review, careful, good, bad };

struct Span {
    std::string text; // printable, already fitted
    Style style = Style::plain;
};

struct Line {
    std::vector<Span> spans;
    // The whole line is drawn in this style behind its spans (the cursor's row, a bar).
    Style fill = Style::plain;
};

struct Frame {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<Line> lines; // at most `height`, each at most `width` columns
};

// Text of `columns` spaces.
std::string spaces(std::size_t columns);
// `text` (printable) cut or padded to exactly `width` columns; `right` aligns it right.
std::string padded(const std::string& text, std::size_t width, bool right = false);
// `text` broken into lines of at most `width` columns at spaces.
std::vector<std::string> wrapped(const std::string& text, std::size_t width);
// The lines of a frame as plain text, one a line, for tests and pictures.
std::string plainText(const Frame& frame);

} // namespace sorvane::cli::browse
