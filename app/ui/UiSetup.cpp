#include "UiSetup.h"

#include "SymbolProvider.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>

namespace sorvane {

void loadFonts() {
    static const bool loaded = [] {
        for (const char* file : {"NotoSans-Regular", "NotoSans-Medium", "NotoSans-SemiBold",
                                 "NotoSans-Bold", "NotoSansMono-Regular", "NotoSansMono-SemiBold"})
            QFontDatabase::addApplicationFont(
                QStringLiteral(":/sorvane/fonts/%1.ttf").arg(QLatin1String(file)));
        QFont font(QStringLiteral("Noto Sans"));
        font.setPointSizeF(10);
        QGuiApplication::setFont(font);
        return true;
    }();
    (void)loaded;
}

void setUpEngine(QQmlEngine& engine) {
    loadFonts();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolProvider);
}

} // namespace sorvane
