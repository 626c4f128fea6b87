/*
 * Puts frames on the screen and turns what the user types or clicks into Key values, through
 * ncurses. The constructor starts a screen and sets its input modes, draw paints a whole frame
 * from the top, readKey takes at most one waiting event, and the destructor gives the terminal
 * back. The calls after set_term act on the current ncurses screen through stdscr, so that screen
 * has to exist first. The colours_ flag settled at the start decides how attributes renders each
 * style.
 */
#include "Terminal.h"

#include "platform/FileSystem.h"

#include <ncursesw/curses.h>

#include <clocale>

namespace sorvane::cli::browse {

namespace {

// Colour pairs, by style.
enum Pair : short { barPair = 1, safePair, reviewPair, carefulPair, goodPair, badPair };

} // namespace

Terminal::Terminal(std::FILE* out, std::FILE* in) {
    std::setlocale(LC_ALL, "");
    // Esc alone is a key here: wait only briefly for the rest of a sequence.
    set_escdelay(25);
    // The locale is set before this, because ncurses takes its character encoding from it when it
    // handles wide characters.
    screen_ = newterm(nullptr, out ? out : stdout, in ? in : stdin);
    set_term(static_cast<SCREEN*>(screen_));
    raw(); // Ctrl-C is a key: it stops a clean, as the command line's does
    noecho();
    // Return then arrives as '\r' instead of being turned into a newline; readKey takes both as
    // enter.
    nonl();
    keypad(stdscr, TRUE);
    // Makes get_wch return ERR at once when no input waits, which readKey reports as no key.
    nodelay(stdscr, TRUE);
    curs_set(0);
    mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    // Without a click interval ncurses does not hold a press back to see whether it becomes a
    // click, so the press itself is reported at once.
    mouseinterval(0);
    // A NO_COLOR that is set but empty counts as not set.
    const bool noColour = platform::environmentValue("NO_COLOR").has_value() &&
                          !platform::environmentValue("NO_COLOR")->empty();
    if (!noColour && has_colors()) {
        start_color();
        // Allows -1 in init_pair below, which keeps the terminal's own background.
        use_default_colors();
        colours_ = COLORS >= 8;
        if (colours_) {
            init_pair(barPair, COLOR_BLACK, COLOR_CYAN);
            init_pair(safePair, COLOR_GREEN, -1);
            init_pair(reviewPair, COLOR_YELLOW, -1);
            init_pair(carefulPair, COLOR_RED, -1);
            init_pair(goodPair, COLOR_GREEN, -1);
            init_pair(badPair, COLOR_RED, -1);
        }
    }
}

Terminal::~Terminal() {
    // The terminal's modes are restored while the screen still exists; only then is it freed.
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
}

std::pair<std::size_t, std::size_t> Terminal::size() const {
    int lines = 0, columns = 0;
    getmaxyx(stdscr, lines, columns);
    return {static_cast<std::size_t>(columns), static_cast<std::size_t>(lines)};
}

int Terminal::attributes(Style style) const {
    // Without colours every style is told by its attributes alone.
    switch (style) {
    case Style::plain:
        return A_NORMAL;
    case Style::dim:
        return A_DIM;
    case Style::strong:
        return A_BOLD;
    case Style::bar:
        return colours_ ? COLOR_PAIR(barPair) : static_cast<int>(A_REVERSE);
    case Style::cursor:
        return A_REVERSE;
    case Style::safe:
        return colours_ ? COLOR_PAIR(safePair) : A_NORMAL;
    case Style::review:
        return colours_ ? COLOR_PAIR(reviewPair) : A_NORMAL;
    case Style::careful:
        return colours_ ? COLOR_PAIR(carefulPair) | A_BOLD : A_BOLD;
    case Style::good:
        return colours_ ? COLOR_PAIR(goodPair) : A_NORMAL;
    case Style::bad:
        return colours_ ? COLOR_PAIR(badPair) | A_BOLD : A_BOLD;
    }
    return A_NORMAL;
}

// The frame is laid out afresh in ncurses' buffer, and refresh sends only what differs from the
// screen, so drawing everything each time does not flicker as clearing the terminal would.
void Terminal::draw(const Frame& frame) {
    erase();
    const int width = static_cast<int>(frame.width);
    for (std::size_t y = 0; y < frame.lines.size(); ++y) {
        const Line& line = frame.lines[y];
        // Zero stands for no fill, so a plain line is left as wide as its spans.
        const int fill = line.fill == Style::plain ? 0 : attributes(line.fill);
        move(static_cast<int>(y), 0);
        for (const Span& span : line.spans) {
            // The cursor's row keeps its spans' colours but takes the fill's reverse.
            const int attrs = line.fill == Style::cursor ? (attributes(span.style) | A_REVERSE)
                              : line.fill == Style::bar  ? fill
                                                         : attributes(span.style);
            attrset(attrs);
            addnstr(span.text.c_str(), static_cast<int>(span.text.size()));
        }
        if (fill != 0) {
            attrset(line.fill == Style::cursor ? A_REVERSE : fill);
            int row = 0, column = 0;
            getyx(stdscr, row, column);
            (void)row;
            // Text that fills the last column moves the cursor to the start of the next row. With
            // a width of 80, 80 columns of text on row 3 leave it at row 4, column 0, and without
            // the row check the fill would be painted there.
            if (column < width && getcury(stdscr) == static_cast<int>(y))
                hline(' ', width - column);
        }
    }
    attrset(A_NORMAL);
    refresh();
}

// get_wch tells function keys (KEY_CODE_YES) from characters, whose numbers may overlap, so each
// kind has its own switch.
std::optional<Key> Terminal::readKey() {
    wint_t c = 0;
    const int kind = get_wch(&c);
    if (kind == ERR)
        return std::nullopt;
    Key key;
    if (kind == KEY_CODE_YES) {
        switch (c) {
        case KEY_UP:
            key.code = Key::up;
            break;
        case KEY_DOWN:
            key.code = Key::down;
            break;
        case KEY_LEFT:
            key.code = Key::left;
            break;
        case KEY_RIGHT:
            key.code = Key::right;
            break;
        case KEY_PPAGE:
            key.code = Key::pageUp;
            break;
        case KEY_NPAGE:
            key.code = Key::pageDown;
            break;
        case KEY_HOME:
            key.code = Key::home;
            break;
        case KEY_END:
            key.code = Key::end;
            break;
        case KEY_ENTER:
            key.code = Key::enter;
            break;
        case KEY_BACKSPACE:
            key.code = Key::backspace;
            break;
        case KEY_RESIZE:
            key.code = Key::resize;
            break;
        case KEY_MOUSE: {
            MEVENT event{};
            // An event that cannot be fetched becomes a resize, which does no more than draw
            // again.
            if (getmouse(&event) != OK)
                return Key{Key::resize};
            if (event.bstate & BUTTON4_PRESSED)
                key.code = Key::wheelUp;
            else if (event.bstate & BUTTON5_PRESSED)
                key.code = Key::wheelDown;
            else {
                key.code = Key::click;
                // Counted from 0 at the top of the screen, as the frame's lines are.
                key.row = event.y;
            }
            break;
        }
        default:
            return Key{Key::resize}; // a key with no meaning here: only drawn again
        }
        return key;
    }
    switch (c) {
    case '\r':
    case '\n':
        key.code = Key::enter;
        break;
    // Terminals differ in whether Backspace sends 127 or 8.
    case 127:
    case 8:
        key.code = Key::backspace;
        break;
    case 27:
        key.code = Key::escape;
        break;
    // Ctrl-C, which raw mode delivers as a character instead of a signal.
    case 3:
        key.code = Key::interrupt;
        break;
    default:
        key.code = Key::character;
        key.character_ = static_cast<char32_t>(c);
    }
    return key;
}

} // namespace sorvane::cli::browse
