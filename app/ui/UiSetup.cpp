/*
 * Prepares Qt Quick for the app's windows in two independent steps. One gives an engine its fonts,
 * controls style, import path and symbol images; the other settles the drawing backend for the
 * whole process. The font step guards itself against repeats, so several engines can be set up in
 * one process.
 */
#include "UiSetup.h"

#include "SymbolProvider.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <dirent.h>
#include <unistd.h>

#include <cstring>

namespace sorvane {

void loadFonts() {
    // A function-local static runs its initialiser once per process, so later calls skip straight
    // past it.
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

bool hasRenderNode(const char* directory) {
    DIR* devices = ::opendir(directory);
    if (!devices)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(devices)) {
        // The name is resolved against the open directory: "renderD128" qualifies if readable and
        // writable, "card0" never does.
        if (std::strncmp(entry->d_name, "renderD", 7) == 0 &&
            ::faccessat(::dirfd(devices), entry->d_name, R_OK | W_OK, 0) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(devices);
    return found;
}

void chooseRenderer(const char* devices) {
    // A variable that is set but empty counts too.
    for (const char* chosen : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
        if (qEnvironmentVariableIsSet(chosen))
            return;
    const QByteArray softwareGl = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    if (!hasRenderNode(devices) ||
        (!softwareGl.isEmpty() && softwareGl != "0" && softwareGl != "false"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void setUpEngine(QQmlEngine& engine) {
    loadFonts();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider.
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolProvider);
}

} // namespace sorvane
