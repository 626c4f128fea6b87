/*
 * Turns an image id into a tinted symbol of the requested size. requestImage() takes name, colour
 * and weight out of the id and passes them to render(), which looks the name up in the table,
 * reads the SVG from the application's resources and splits it into its opening tag and shapes.
 * From these it builds one document, or two for a filled symbol, and paints them onto a
 * transparent image. No image is kept between calls, so a repeated request reads and draws the
 * file again.
 */
#include "SymbolProvider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrlQuery>

#include <array>

namespace sorvane {

namespace {

// The flag decides whether a symbol is drawn solid, not the name: "chart.bar.fill" is listed as
// unfilled. Two names may share one file, as "app.window" and "macwindow" do. The array's size is
// written out and has to change with the rows.
constexpr std::array<SymbolEntry, 32> symbols{{
    {"Logo", "sorvane-logo", false},
    {"app.window", "app-window", false},
    {"arrow.clockwise", "rotate-cw", false},
    {"arrow.counterclockwise", "rotate-ccw", false},
    {"arrow.down.circle", "circle-arrow-down", false},
    {"arrow.up.arrow.down", "arrow-up-down", false},
    {"arrow.uturn.backward", "undo-2", false},
    {"chart.bar.fill", "chart-no-axes-column", false},
    {"checkmark", "check", false},
    {"checkmark.circle.fill", "circle-check", true},
    {"chevron.down", "chevron-down", false},
    {"chevron.right", "chevron-right", false},
    {"circle", "circle", false},
    {"circle.dashed", "circle-dashed", false},
    {"clock", "clock", false},
    {"clock.arrow.circlepath", "history", false},
    {"diamond.fill", "diamond", true},
    {"exclamationmark.triangle", "triangle-alert", false},
    {"exclamationmark.triangle.fill", "triangle-alert", true},
    {"folder", "folder", false},
    {"hourglass", "hourglass", false},
    {"info", "info-letter", false},
    {"leaf", "leaf", false},
    {"lock.fill", "lock", true},
    {"lock.shield", "shield-check", false},
    {"macwindow", "app-window", false},
    {"magnifyingglass", "search", false},
    {"minus", "minus", false},
    {"moon", "moon", false},
    {"plus", "plus", false},
    {"power", "power", false},
    {"xmark", "x", false},
}};

// Lucide draws with a 2-unit stroke on a 24-unit grid; heavier text weights get a
// heavier stroke.
double strokeWidth(int weight) {
    // Tested from the heaviest down, so the first match wins: 650 passes over 800 and 700 and
    // gives 2.5. A weight below 500 keeps 2, including the 0 that requestImage() passes when the
    // weight is absent or not a number.
    if (weight >= 800)
        return 3.0;
    if (weight >= 700)
        return 2.75;
    if (weight >= 600)
        return 2.5;
    if (weight >= 500)
        return 2.25;
    return 2.0;
}

QByteArray source(const char* file) {
    QFile svg(QStringLiteral(":/sorvane/symbols/%1.svg").arg(QLatin1String(file)));
    // An unreadable file gives empty bytes; split() then finds no tag and render() returns an
    // empty image.
    if (!svg.open(QIODevice::ReadOnly))
        return {};
    return svg.readAll();
}

// The opening <svg …> tag, the shapes inside it, and the closing tag.
struct SvgParts {
    QByteArray head;
    QList<QByteArray> shapes;
};

SvgParts split(const QByteArray& svg) {
    SvgParts parts;
    const qsizetype open = svg.indexOf("<svg");
    const qsizetype headEnd = svg.indexOf('>', open);
    const qsizetype close = svg.lastIndexOf("</svg>");
    // Both parts stay empty when a tag is missing or out of order, which render() takes as nothing
    // to draw.
    if (open < 0 || headEnd < 0 || close < headEnd)
        return parts;
    parts.head = svg.mid(open, headEnd - open + 1);
    const QByteArray body = svg.mid(headEnd + 1, close - headEnd - 1);
    // Only self-closing elements with lower-case names are kept. A wrapping group's own tags, and
    // the attributes on them, would be lost while its self-closing children stay.
    static const QRegularExpression shape(QStringLiteral("<[a-z]+[^>]*/>"));
    auto it = shape.globalMatch(QString::fromUtf8(body));
    while (it.hasNext())
        parts.shapes.append(it.next().captured().toUtf8());
    return parts;
}

QByteArray document(QByteArray head, const QList<QByteArray>& shapes, const QColor& color,
                    double stroke, bool fill) {
    const QByteArray colour = color.name(QColor::HexRgb).toUtf8();
    // These replacements match the exact attribute text and touch the opening tag only; the shapes
    // inherit the result. A tag that spells an attribute differently keeps its own value.
    head.replace("stroke=\"currentColor\"", "stroke=\"" + colour + "\"");
    head.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(stroke) + "\"");
    if (fill)
        head.replace("fill=\"none\"", "fill=\"" + colour + "\"");
    QByteArray svg = head;
    for (const QByteArray& s : shapes)
        svg += s;
    svg += "</svg>";
    return svg;
}

void paint(QPainter& painter, const QByteArray& svg, QSize size) {
    QSvgRenderer renderer(svg);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
}

} // namespace

std::optional<SymbolEntry> symbolEntry(const QString& name) {
    for (const SymbolEntry& entry : symbols)
        if (name == QLatin1String(entry.name))
            return entry;
    return std::nullopt;
}

SymbolProvider::SymbolProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype question = id.indexOf(u'?');
    // Without a question mark the position is -1, and left() then returns the whole id as the
    // name.
    const QString name = id.left(question);
    const QUrlQuery query(question < 0 ? QString() : id.mid(question + 1));
    // The id carries the digits without "#". Eight digits put alpha first: "80ff0000" is red at
    // about half opacity.
    QColor color(QLatin1Char('#') + query.queryItemValue(QStringLiteral("color")));
    if (!color.isValid())
        color = Qt::black;
    const int weight = query.queryItemValue(QStringLiteral("weight")).toInt();
    const QSize wanted =
        requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
    QImage image = render(name, color, weight, wanted);
    // Reports the size actually drawn, which is 0 by 0 when render() found nothing.
    if (size)
        *size = image.size();
    return image;
}

QImage SymbolProvider::render(const QString& name, const QColor& color, int weight, QSize size) {
    const auto entry = symbolEntry(name);
    if (!entry || size.isEmpty())
        return {};
    const SvgParts parts = split(source(entry->file));
    if (parts.head.isEmpty() || parts.shapes.isEmpty())
        return {};

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = strokeWidth(weight);
    // Alpha is left out while drawing and applied to the finished image below; the cut-out also
    // relies on fully opaque paint.
    const QColor opaque(color.red(), color.green(), color.blue());
    if (!entry->filled) {
        paint(painter, document(parts.head, parts.shapes, opaque, stroke, false), size);
    } else {
        // The file's first shape is the one filled, so the order of shapes in the SVG matters for
        // filled symbols.
        paint(painter, document(parts.head, {parts.shapes.first()}, opaque, stroke, true), size);
        if (parts.shapes.size() > 1) {
            // The other strokes are cut out of the filled shape where they cross it and
            // drawn where they lie outside it (a lock's shackle above its body).
            painter.setCompositionMode(QPainter::CompositionMode_Xor);
            paint(painter, document(parts.head, parts.shapes.mid(1), opaque, stroke, false), size);
        }
    }
    // Painting has to end before the image is read or returned.
    painter.end();
    if (color.alpha() < 255) {
        // One opacity for the whole symbol, so overlapping strokes do not darken.
        QImage faded(size, QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter fade(&faded);
        fade.setOpacity(color.alphaF());
        fade.drawImage(0, 0, image);
        fade.end();
        return faded;
    }
    return image;
}

} // namespace sorvane
