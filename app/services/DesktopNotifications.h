#pragma once

// The desktop's notifications (org.freedesktop.Notifications), for the background watch:
// one notification at a time, each new one replacing the last while it is still shown,
// with a Review action (the notification's default action: a click on it) that the app
// answers by showing its window. Every call is
// asynchronous, so a desktop without a notification service, or with one that hangs, never
// holds up the app: then nothing is shown and nothing else happens.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <optional>

namespace sorvane {

class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifications(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);

    // Shows `summary` and `body`, replacing this object's notification while it is shown.
    // While a call is on its way a new one waits for its answer, so that it replaces what
    // that call showed; a newer one still takes its place.
    void notify(const QString& summary, const QString& body);

Q_SIGNALS:
    // The user clicked the notification, or chose its Review.
    void reviewRequested();
    // The notification shown last has gone (dismissed, expired or closed by the service).
    void closed();
    // A notification call has had its answer: `shown` false when no service took it.
    void notifyFinished(bool shown);

public Q_SLOTS:
    // The service's ActionInvoked and NotificationClosed signals (public slots: the bus
    // only calls those).
    void actionInvoked(uint id, const QString& key);
    void notificationClosed(uint id, uint reason);

private:
    struct Pending {
        QString summary;
        QString body;
    };

    void send(const Pending& notification);
    // The answer to the call on its way; an invalid message when none could be made.
    void finish(const QDBusMessage& reply);

    QDBusConnection bus_;
    uint id_ = 0; // the notification shown now; 0 when none
    bool calling_ = false;
    std::optional<Pending> next_;
};

} // namespace sorvane
