// Draws what `tmux capture-pane -e -p` printed (the screen's text with its SGR colour
// escapes) as a PNG, the way a terminal of the given size draws it in a light or a dark
// scheme: the pictures of the terminal browser.
//
//   sorvane-terminal-picture INPUT OUTPUT COLUMNS ROWS [--dark]
//
// The 16 colours are the Tango palette many terminals start with, the 256-colour cube and
// greys are xterm's, and a character takes the columns the terminal gives it. Part of no test.

#include "platform/Terminal.h"
#include "platform/UTF8.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sorvane::decodeUTF8;

// Entries 0 to 7 are the normal colours and 8 to 15 their bright forms in the same order, which is
// why applySgr adds 8 for codes 90 to 97 and 100 to 107. The values are 0xRRGGBB without alpha,
// which the QColor constructor ignores.
constexpr std::array<QRgb, 16> tango = {0x2e3436, 0xcc0000, 0x4e9a06, 0xc4a000, 0x3465a4, 0x75507b,
                                        0x06989a, 0xd3d7cf, 0x555753, 0xef2929, 0x8ae234, 0xfce94f,
                                        0x729fcf, 0xad7fa8, 0x34e2e2, 0xeeeeec};

QColor paletteColour(int index) {
    if (index < 16)
        return QColor(tango[static_cast<std::size_t>(index)]);
    if (index < 232) {
        static constexpr std::array<int, 6> levels = {0, 95, 135, 175, 215, 255};
        // The cube's index is a number in base 6 with red as the highest digit: 208 gives 192,
        // whose digits 5, 2 and 0 select 255, 135 and 0, an orange.
        const int cube = index - 16;
        return QColor(levels[static_cast<std::size_t>(cube / 36)],
                      levels[static_cast<std::size_t>(cube / 6 % 6)],
                      levels[static_cast<std::size_t>(cube % 6)]);
    }
    // The grey ramp runs from 8 at index 232 to 238 at index 255, in steps of 10.
    const int grey = 8 + 10 * (index - 232);
    return QColor(grey, grey, grey);
}

// What a cell is drawn with; an invalid colour is the scheme's own.
struct Pen {
    // A default QColor is invalid, so a fresh Pen means the scheme's colours, and main only picks
    // the real ones while drawing.
    QColor foreground, background;
    bool bold = false, underline = false, reverse = false;
};

struct Cell {
    QString text; // a character and the marks that combine with it; empty: a blank
    Pen pen;
    // main multiplies the cell width by this for the box it paints, and skips the cell when it is
    // 0.
    int columns = 1; // 0 for the right half of a wide character
};

// Applies the parameters of one SGR sequence (the text between "\e[" and "m").
void applySgr(std::string_view parameters, Pen& pen) {
    std::vector<int> values;
    std::size_t start = 0;
    // The bound is inclusive so that empty parameters still yield one value: "\e[m" becomes a
    // single 0 and resets the pen, and an empty field as in "1;" counts as 0 too.
    while (start <= parameters.size()) {
        const std::size_t end = std::min(parameters.find_first_of(";:", start), parameters.size());
        values.push_back(end > start ? std::stoi(std::string(parameters.substr(start, end - start)))
                                     : 0);
        start = end + 1;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int v = values[i];
        // The colour after 38 or 48: ;5;N from the palette, ;2;R;G;B as given.
        const auto extended = [&]() -> QColor {
            // Moving i, captured by reference, consumes the colour's arguments so the loop doesn't
            // read them as codes of their own. With 38;5;208;1, i goes from 0 to 2, the loop steps
            // to 3, and the 1 sets bold.
            if (i + 2 < values.size() && values[i + 1] == 5) {
                i += 2;
                return paletteColour(values[i]);
            }
            if (i + 4 < values.size() && values[i + 1] == 2) {
                i += 4;
                return QColor(values[i - 2], values[i - 1], values[i]);
            }
            // An incomplete or unknown form gives an invalid colour, meaning the scheme's own.
            return {};
        };
        if (v == 0)
            pen = {};
        else if (v == 1)
            pen.bold = true;
        else if (v == 4)
            pen.underline = true;
        else if (v == 7)
            pen.reverse = true;
        else if (v == 22)
            pen.bold = false;
        else if (v == 24)
            pen.underline = false;
        else if (v == 27)
            pen.reverse = false;
        else if (v >= 30 && v <= 37)
            pen.foreground = paletteColour(v - 30);
        else if (v == 38)
            pen.foreground = extended();
        else if (v == 39)
            pen.foreground = QColor();
        else if (v >= 40 && v <= 47)
            pen.background = paletteColour(v - 40);
        else if (v == 48)
            pen.background = extended();
        else if (v == 49)
            pen.background = QColor();
        else if (v >= 90 && v <= 97)
            pen.foreground = paletteColour(v - 90 + 8);
        else if (v >= 100 && v <= 107)
            pen.background = paletteColour(v - 100 + 8);
    }
}

// The screen as rows of cells, `columns` wide and `rows` high.
std::vector<std::vector<Cell>> readScreen(const std::string& text, int columns, int rows) {
    // Every cell starts as a blank with the default pen, so short lines and absent rows need no
    // filling in later.
    std::vector<std::vector<Cell>> screen(static_cast<std::size_t>(rows),
                                          std::vector<Cell>(static_cast<std::size_t>(columns)));
    // The pen outlives the line: a newline moves the position but leaves colours and attributes in
    // force until another SGR sequence changes them.
    Pen pen;
    int row = 0, column = 0;
    for (std::size_t i = 0; i < text.size() && row < rows;) {
        if (text[i] == '\n') {
            ++row, column = 0, ++i;
            continue;
        }
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            // A sequence ends at its first letter or "@". Only those ending in "m" change the pen;
            // the others are skipped whole so their bytes don't land on the screen as text.
            const std::size_t end = text.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                       "abcdefghijklmnopqrstuvwxyz",
                                                       i + 2);
            if (end == std::string::npos)
                break;
            if (text[end] == 'm')
                applySgr(std::string_view(text).substr(i + 2, end - i - 2), pen);
            i = end + 1;
            continue;
        }
        const sorvane::UTF8Sequence sequence = decodeUTF8(text, i);
        // A zero length marks bytes that don't decode; they are stepped over together and shown as
        // one replacement character.
        const std::size_t length = sequence.length ? sequence.length : sequence.invalid;
        const char32_t c = sequence.length ? sequence.codePoint : U'\uFFFD';
        i += length;
        const auto width = static_cast<int>(sorvane::platform::characterColumns(c));
        auto& line = screen[static_cast<std::size_t>(row)];
        // A character of no width gets no cell of its own and doesn't move the column; at the
        // start of a line there is no cell before it, so it is dropped.
        if (width == 0) {
            if (column > 0)
                line[static_cast<std::size_t>(column - 1)].text += QString::fromUcs4(&c, 1);
            continue;
        }
        // Nothing wraps: what doesn't fit is dropped. A wide character at column 79 of 80 would
        // need 81, so it is left out, which also keeps the write to column + 1 below inside the
        // row.
        if (column + width > columns)
            continue;
        line[static_cast<std::size_t>(column)] = {QString::fromUcs4(&c, 1), pen, width};
        // The placeholder keeps a cell's index equal to its screen column, from which main
        // computes the x position.
        if (width == 2)
            line[static_cast<std::size_t>(column + 1)] = {{}, pen, 0};
        column += width;
    }
    return screen;
}

} // namespace

int main(int argc, char** argv) {
    // Drawn into an image: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before fonts are measured or drawn. It also removes Qt's own options from argc
    // and argv, so the arguments are counted only afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: sorvane-terminal-picture INPUT OUTPUT COLUMNS ROWS [--dark]\n");
        return 2;
    }
    const bool dark = argc > 5 && std::string_view(argv[5]) == "--dark";
    // atoi gives 0 for text that isn't a number, which the check below rejects along with negative
    // sizes.
    const int columns = std::atoi(argv[3]), rows = std::atoi(argv[4]);
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (columns <= 0 || rows <= 0 || !input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sorvane-terminal-picture: cannot read %s\n", argv[1]);
        return 1;
    }
    const auto screen = readScreen(input.readAll().toStdString(), columns, rows);

    const QColor schemeForeground = dark ? QColor(0xdcdcdc) : QColor(0x1e1e1e);
    const QColor schemeBackground = dark ? QColor(0x1e1e1e) : QColor(0xffffff);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(15);
    font.setStyleHint(QFont::Monospace);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font);
    // The advance may be fractional and is kept so; only the whole image's width is rounded up. At
    // 9.03 pixels, 80 columns take 722.4, so 723 plus 24 of padding.
    const qreal cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    const qreal cellHeight = std::ceil(metrics.height() + 2);
    const int padding = 12;

    QImage image(static_cast<int>(std::ceil(columns * cellWidth)) + 2 * padding,
                 static_cast<int>(std::ceil(rows * cellHeight)) + 2 * padding,
                 QImage::Format_RGB32);
    image.fill(schemeBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Cell& cell = screen[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (cell.columns == 0)
                continue;
            QColor foreground =
                cell.pen.foreground.isValid() ? cell.pen.foreground : schemeForeground;
            QColor background =
                cell.pen.background.isValid() ? cell.pen.background : schemeBackground;
            // Swapped after the scheme's colours are filled in, so reverse also works on a cell
            // that sets no colour itself.
            if (cell.pen.reverse)
                std::swap(foreground, background);
            const QRectF box(padding + c * cellWidth, padding + r * cellHeight,
                             cellWidth * cell.columns, cellHeight);
            // The extra half pixel makes neighbouring backgrounds overlap, so fractional cell
            // edges leave no thin gaps.
            painter.fillRect(box.adjusted(0, 0, 0.5, 0.5), background);
            // Only after the background is painted, since a blank can still have a colour.
            if (cell.text.isEmpty())
                continue;
            painter.setFont(cell.pen.bold ? bold : font);
            painter.setPen(foreground);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, cell.text);
            if (cell.pen.underline)
                painter.drawLine(box.bottomLeft() - QPointF(0, 2),
                                 box.bottomRight() - QPointF(0, 2));
        }
    }
    // Painting has to end before the image is saved, as the painter would otherwise still be
    // active on it.
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "sorvane-terminal-picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
