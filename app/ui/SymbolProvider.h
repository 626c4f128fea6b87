#pragma once

// The symbols the screens name ("clock", "chevron.right", "checkmark.circle.fill", …),
// drawn from the vendored Lucide SVGs in any colour and weight.
//
// QML asks for "image://symbol/<name>?color=<rrggbb or aarrggbb>&weight=<100…900>".
// A name ending in ".fill" whose table entry is filled draws the first shape solid and
// cuts the rest out of it, so a check inside a filled circle shows what lies beneath.

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include <optional>

namespace sorvane {

struct SymbolEntry {
    const char* name; // the name the screens use
    const char* file; // the Lucide file, without ".svg"
    bool filled;
};

// The one table of symbols; an unknown name gives nothing.
std::optional<SymbolEntry> symbolEntry(const QString& name);

class SymbolProvider : public QQuickImageProvider {
public:
    SymbolProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Draws one symbol; an empty image for an unknown name.
    static QImage render(const QString& name, const QColor& color, int weight, QSize size);
};

} // namespace sorvane
