#pragma once

// The terminal writer: draws the browser's frames with ncurses (wide characters, colours
// where the terminal has them and NO_COLOR is not set, mouse clicks and the wheel where
// the terminal sends them) and reads its keys.

#include "Browser.h"
#include "Frame.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace sorvane::cli::browse {

class Terminal {
public:
    // On the process's terminal, or on the given streams (a pseudo-terminal of a bench).
    Terminal(std::FILE* out = nullptr, std::FILE* in = nullptr);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Columns and lines.
    std::pair<std::size_t, std::size_t> size() const;
    void draw(const Frame& frame);
    // The next key waiting, or nothing when none is.
    std::optional<Key> readKey();
    bool colours() const { return colours_; }

private:
    int attributes(Style style) const;

    void* screen_ = nullptr; // SCREEN*
    bool colours_ = false;
};

} // namespace sorvane::cli::browse
