#pragma once

// A notification service (org.freedesktop.Notifications) on a bus of the caller's choice,
// for the tests and the screenshots: it records what it is asked to show, shows nothing,
// and sends the service's signals when told to, as if the user had acted.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace sorvane {

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call, and the id it was given.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0;
    };

    // Takes the service's name on `bus`; registered() says whether that worked.
    explicit FakeNotificationServer(const QDBusConnection& bus, QObject* parent = nullptr);
    ~FakeNotificationServer() override;

    bool registered() const { return registered_; }
    const QList<Call>& calls() const { return calls_; }

    // The service's ActionInvoked signal: the user chose `key` on notification `id`.
    void invokeAction(uint id, const QString& key);
    // The service's NotificationClosed signal for `id`, dismissed by the user.
    void close(uint id);

Q_SIGNALS:
    // A Notify call has been recorded.
    void notified();

public Q_SLOTS:
    // The service's methods (public slots: only those are exported).
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);
    void CloseNotification(uint id);

private:
    void closed(uint id, uint reason);

    QDBusConnection bus_;
    bool registered_ = false;
    QList<Call> calls_;
    uint lastId_ = 0;
};

} // namespace sorvane
