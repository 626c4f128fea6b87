/*
 * Passes paths, URLs and applications to the desktop's own programs. Revealing an item asks the
 * file manager over D-Bus and falls back to opening the parent folder; its result comes later
 * through the revealed signal, while the methods that return a bool answer at once. URLs are
 * opened through openUrl, so an opener set in opener_ receives them in place of the desktop.
 */
#include "Desktop.h"

#include "ApplicationEntries.h"
#include "model/Paths.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QStringList>

namespace sorvane {

namespace {

const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString fileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");
// A file manager started on demand may take a while to answer.
constexpr int showItemsTimeout = 10'000;

} // namespace

Desktop::Desktop(const QDBusConnection& bus, const QString& service, QObject* parent)
    : QObject(parent)
    , bus_(bus)
    , service_(service) {}

Desktop* Desktop::instance() {
    static Desktop* desktop =
        new Desktop(QDBusConnection::sessionBus(), fileManagerInterface, qApp);
    return desktop;
}

Desktop* Desktop::create(QQmlEngine*, QJSEngine*) {
    Desktop* desktop = instance();
    QQmlEngine::setObjectOwnership(desktop, QQmlEngine::CppOwnership);
    return desktop;
}

void Desktop::setFileManager(const QDBusConnection& bus, const QString& service) {
    bus_ = bus;
    service_ = service;
}

bool Desktop::openPrivacySettings() {
    struct Panel {
        const char* program;
        QStringList arguments;
    };
    const Panel panels[] = {
        {"gnome-control-center", {QStringLiteral("privacy")}},
        {"systemsettings", {}},
    };
    // Tried in order: a program that is not installed or does not start gives way to the next.
    // True means only that one was started.
    for (const Panel& panel : panels) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(panel.program));
        if (!program.isEmpty() && QProcess::startDetached(program, panel.arguments))
            return true;
    }
    return false;
}

bool Desktop::openUrl(const QUrl& url) const {
    return opener_ ? opener_(url) : QDesktopServices::openUrl(url);
}

void Desktop::reveal(const QString& path) {
    const QUrl parent = QUrl::fromLocalFile(QString::fromStdString(parentPath(path.toStdString())));
    // Captures by value because it may run from the D-Bus reply, after reveal() has returned. The
    // false in the signal means that the file manager did not confirm showing the item, whether or
    // not the folder opened.
    const auto fallBack = [this, path, parent] {
        openUrl(parent);
        Q_EMIT revealed(path, false);
    };
    if (!bus_.isConnected()) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service_, fileManagerPath, fileManagerInterface, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, showItemsTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path, fallBack](QDBusPendingCallWatcher* finished) {
                // Deleted later because the watcher is still emitting finished at this point.
                finished->deleteLater();
                if (finished->isError())
                    fallBack();
                else
                    Q_EMIT revealed(path, true);
            });
}

void Desktop::open(const QString& path) {
    // A link to a folder counts as a folder. Files are never opened, only shown in their folder,
    // and a missing path takes that way too.
    if (QFileInfo(path).isDir())
        openUrl(QUrl::fromLocalFile(path));
    else
        reveal(path);
}

bool Desktop::exists(const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone; isSymLink() lets such a
    // link count as present.
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}

bool Desktop::openTrash() {
    return openUrl(QUrl(QStringLiteral("trash:///")));
}

bool Desktop::hasApplication(const QString& identifier, const QString& name) {
    return applications::find(identifier, name).has_value();
}

bool Desktop::openApplication(const QString& identifier, const QString& name) {
    const auto entry = applications::find(identifier, name);
    // False both when no entry is found and when launching it fails.
    return entry && applications::launch(*entry);
}

void Desktop::copyPath(const QString& path) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(path);
    // The clipboard takes ownership of the data, so it is not deleted here.
    clipboard->setMimeData(data);
}

} // namespace sorvane
