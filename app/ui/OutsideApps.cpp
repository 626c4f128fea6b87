/*
 * Hands paths and URLs to other programs of the desktop: the file manager, the settings, a system
 * monitor, an installed application or the clipboard. reveal asks the file manager over D-Bus and
 * falls back to opening the parent folder. Folders and the Trash go through openUrl, which uses
 * opener_ when one is set and xdg-open otherwise. These answers arrive later as signals: revealed
 * for the D-Bus call, unavailable when a folder could not be opened either. The functions that
 * start a program directly return at once whether that worked.
 */
#include "OutsideApps.h"

#include "ApplicationEntries.h"
#include "FindingDetails.h"
#include "platform/Paths.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace sorvane {

namespace {

// Both names are fixed by the freedesktop file manager interface. The interface name doubles as
// the service name in instance().
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString fileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");
// A file manager started on demand may take a while to answer.
constexpr int showItemsTimeout = 10'000;

// For the text of messages only; the signals carry the full path.
QString shownPath(const QString& path) {
    return details::homePath(path.toStdString(), QDir::homePath().toStdString());
}

// Runs `xdg-open URL` and reports its exit status. A handler that keeps running in the
// foreground leaves it running, and then nothing is reported: it did open.
void openWithXdgOpen(QObject* owner, const QUrl& url, const std::function<void(bool)>& finished) {
    // Has `owner` as its parent, so it is cleaned up with it even if the handler never ends.
    auto* process = new QProcess(owner);
    QObject::connect(process, &QProcess::finished, owner,
                     [process, finished](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         finished(status == QProcess::NormalExit && code == 0);
                     });
    // A program that fails to start never emits finished, so this is the only report of it. Other
    // errors are ignored because a crash emits finished as well, and the callback would run twice.
    QObject::connect(process, &QProcess::errorOccurred, owner,
                     [process, finished](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         finished(false);
                     });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace

OutsideApps::OutsideApps(const QDBusConnection& bus, const QString& service, QObject* parent)
    : QObject(parent)
    , bus_(bus)
    , service_(service) {}

OutsideApps* OutsideApps::instance() {
    // Owned by the application and gone with it: a later application (as in the tests)
    // gets a new one, and nothing is left pointing at the old.
    static QPointer<OutsideApps> apps;
    if (!apps)
        apps = new OutsideApps(QDBusConnection::sessionBus(), fileManagerInterface, qApp);
    return apps;
}

OutsideApps* OutsideApps::create(QQmlEngine*, QJSEngine*) {
    OutsideApps* apps = instance();
    // Otherwise the QML engine would take over the singleton and delete it with itself, while C++
    // code may still be using it.
    QQmlEngine::setObjectOwnership(apps, QQmlEngine::CppOwnership);
    return apps;
}

void OutsideApps::setFileManager(const QDBusConnection& bus, const QString& service) {
    bus_ = bus;
    service_ = service;
}

// Goes on to the next panel when a program is not installed or does not start. True means that it
// was started, not that its window appeared.
bool OutsideApps::openPrivacySettings() {
    struct Panel {
        const char* program;
        QStringList arguments;
    };
    const Panel panels[] = {
        {"gnome-control-center", {QStringLiteral("privacy")}},
        {"systemsettings", {}},
    };
    for (const Panel& panel : panels) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(panel.program));
        if (!program.isEmpty() && QProcess::startDetached(program, panel.arguments))
            return true;
    }
    return false;
}

void OutsideApps::reveal(const QString& path) {
    const QString parent = QString::fromStdString(parentPath(path.toStdString()));
    // Captures copies because it may run from the D-Bus reply, long after this function has
    // returned. It emits revealed(path, false) without waiting for the folder to open, so
    // unavailable may still follow.
    const auto fallBack = [this, path, parent] {
        openFolder(parent, QStringLiteral("No file manager answered, so it can\u2019t be shown. "
                                          "It is in %1.")
                               .arg(shownPath(parent)));
        Q_EMIT revealed(path, false);
    };
    // There is nothing to select once the item is gone: its folder is what is left.
    if (!bus_.isConnected() || !exists(path)) {
        fallBack();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service_, fileManagerPath, fileManagerInterface, QStringLiteral("ShowItems"));
    // ShowItems takes URIs, not paths, so a space must travel as %20. The second argument is the
    // startup ID, left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous, so the window stays responsive while a file manager starts. A timeout counts
    // as an error and leads to the fallback.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, showItemsTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path, fallBack](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError())
                    fallBack();
                else
                    Q_EMIT revealed(path, true);
            });
}

// isDir follows links, so a link to a folder opens that folder. A file, or a path that no longer
// exists, goes to reveal.
void OutsideApps::open(const QString& path) {
    if (QFileInfo(path).isDir())
        openFolder(path, QStringLiteral("No file manager answered, so the folder can\u2019t be "
                                        "opened. It is %1.")
                             .arg(shownPath(path)));
    else
        reveal(path);
}

void OutsideApps::openFolder(const QString& folder, const QString& message) {
    openUrl(QUrl::fromLocalFile(folder),
            [this, folder, message] { Q_EMIT unavailable(message, folder); });
}

void OutsideApps::openUrl(const QUrl& url, std::function<void()> failed) {
    // The answer may come after this object is gone, and `failed` may use it, so the pointer is
    // checked before the call.
    QPointer<OutsideApps> self(this);
    const auto finished = [self, failed = std::move(failed)](bool opened) {
        if (self && !opened)
            failed();
    };
    if (opener_)
        opener_(url, finished);
    else
        openWithXdgOpen(this, url, finished);
}

bool OutsideApps::exists(const QString& path) {
    // exists() follows links and is false for one whose target is gone, but the link itself can
    // still be shown, hence the second test.
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink());
}

// Also true when only the parent folder is left, as reveal can still open that. The leading slash
// keeps a relative path's parent from being looked up in the working directory.
bool OutsideApps::canReveal(const QString& path) {
    return exists(path) || (path.startsWith(u'/') &&
                            exists(QString::fromStdString(parentPath(path.toStdString()))));
}

QString OutsideApps::trashFilesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash/files");
}

// Has two fallbacks in a row: if the URL fails the folder is tried, and if that fails too
// unavailable is emitted with the folder's path.
void OutsideApps::openTrash() {
    // Without a handler for "trash:" (gvfs), the folder of the Trash's items is the next
    // best thing.
    openUrl(QUrl(QStringLiteral("trash:///")), [this] {
        const QString folder = trashFilesFolder();
        openFolder(folder, QStringLiteral("No file manager answered, so the Trash can\u2019t be "
                                          "shown. Its items are in %1.")
                               .arg(shownPath(folder)));
    });
}

namespace {

// The system monitors of the common desktops, by their desktop entries: GNOME (new and
// old names), KDE Plasma (new and old), Xfce, MATE, LXDE and LXQt.
std::optional<ApplicationEntry> systemMonitor() {
    return applications::findById(
        {QStringLiteral("org.gnome.SystemMonitor"), QStringLiteral("gnome-system-monitor"),
         QStringLiteral("org.kde.plasma-systemmonitor"), QStringLiteral("org.kde.ksysguard"),
         QStringLiteral("xfce4-taskmanager"), QStringLiteral("mate-system-monitor"),
         QStringLiteral("lxtask"), QStringLiteral("qps")});
}

} // namespace

bool OutsideApps::hasSystemMonitor() {
    return systemMonitor().has_value();
}

bool OutsideApps::openSystemMonitor() {
    // Looked up afresh, so a monitor removed since hasSystemMonitor() was asked gives false.
    const auto entry = systemMonitor();
    return entry && applications::launch(*entry);
}

bool OutsideApps::hasApplication(const QString& identifier, const QString& name) {
    return applications::find(identifier, name).has_value();
}

bool OutsideApps::openApplication(const QString& identifier, const QString& name) {
    const auto entry = applications::find(identifier, name);
    return entry && applications::launch(*entry);
}

void OutsideApps::copyPath(const QString& path) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(path);
    // The clipboard takes ownership of `data`, so it must not be deleted here.
    clipboard->setMimeData(data);
}

} // namespace sorvane
