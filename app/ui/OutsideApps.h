#pragma once

// What the app hands to other programs of the desktop around it: its privacy settings, showing an
// item in the file manager, opening a folder or the Trash, starting an installed application, and
// the clipboard. Where the desktop has nothing that can show a place (no file manager, no
// handler for the Trash), it falls back as far as it can and then says so in `unavailable`
// instead of doing nothing.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace sorvane {

class OutsideApps : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Hands a URL to the desktop and later calls `finished` with whether it was opened
    // (`xdg-open`, and its exit status, unless replaced).
    using Opener = std::function<void(const QUrl& url, std::function<void(bool)> finished)>;

    // Asks the file manager that owns `service` on `bus`. Not default-constructible on
    // purpose: QML would otherwise make its own instance instead of asking create().
    OutsideApps(const QDBusConnection& bus, const QString& service, QObject* parent = nullptr);

    // The application's one instance (the session bus's file manager), made on first use.
    static OutsideApps* instance();
    static OutsideApps* create(QQmlEngine*, QJSEngine*);

    void setOpener(Opener opener) { opener_ = std::move(opener); }
    void setFileManager(const QDBusConnection& bus, const QString& service);

    // Opens the desktop's privacy settings (GNOME's or KDE's, whichever is installed);
    // false when neither is.
    Q_INVOKABLE static bool openPrivacySettings();

    // Shows the item selected in its folder: the file manager's ShowItems, asked without
    // waiting; when no file manager answers, or nothing is there any more, the parent
    // folder is opened instead.
    Q_INVOKABLE void reveal(const QString& path);
    // A folder is opened; anything else (a file, or nothing there any more) is revealed.
    Q_INVOKABLE void open(const QString& path);
    // Whether something (a file, a folder or a link) is at `path`.
    Q_INVOKABLE static bool exists(const QString& path);
    // Whether reveal() has something to show: the item, or else the folder it was in.
    Q_INVOKABLE static bool canReveal(const QString& path);
    // Opens the freedesktop Trash ("trash:///") with the desktop's default handler, else
    // the folder holding the Trash's items.
    Q_INVOKABLE void openTrash();
    // The folder holding the items in the user's Trash.
    static QString trashFilesFolder();
    // Whether the application known as `identifier`, called `name`, is installed (it has a
    // desktop entry whose program is present), and starting it; false when it is not.
    Q_INVOKABLE static bool hasApplication(const QString& identifier, const QString& name);
    Q_INVOKABLE static bool openApplication(const QString& identifier, const QString& name);
    // Whether a system monitor (the desktop's list of running programs) is installed, and
    // starting it; false when none is.
    Q_INVOKABLE static bool hasSystemMonitor();
    Q_INVOKABLE static bool openSystemMonitor();
    // The clipboard holds the path as plain text, and nothing else.
    Q_INVOKABLE static void copyPath(const QString& path);

Q_SIGNALS:
    // A reveal ended: shown by the file manager, or its parent folder opened instead
    // (`byFileManager` false; unavailable() follows when that failed too).
    void revealed(const QString& path, bool byFileManager);
    // Nothing on this desktop could show what was asked: `message` says so and where it
    // is, `path` is the place to copy.
    void unavailable(const QString& message, const QString& path);

private:
    // Opens `url`, then calls `failed` on this object's thread when it could not be.
    void openUrl(const QUrl& url, std::function<void()> failed);
    void openFolder(const QString& folder, const QString& message);

    QDBusConnection bus_;
    QString service_;
    Opener opener_;
};

} // namespace sorvane
