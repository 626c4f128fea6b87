// The desktop's notifications against a stand-in notification service on a private session
// bus: what the app asks it to show, replacing its own notification while it is shown, the
// Review action, and desktops where nothing answers.

#include "DesktopNotifications.h"
#include "FakeNotificationServer.h"

#include "desktop/PrivateBus.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace sorvane;

namespace {

constexpr int answerMs = 30'000;

// Waits until `spy` has seen `count` signals in all.
bool waitFor(QSignalSpy& spy, qsizetype count) {
    while (spy.count() < count)
        if (!spy.wait(answerMs))
            return false;
    return true;
}

class DesktopNotificationsTest : public ::testing::Test {
protected:
    test::PrivateBus bus;
    QDBusConnection serviceSide{QString()};
    QDBusConnection appSide{QString()};

    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        serviceSide = bus.connect(QStringLiteral("notification-service"));
        appSide = bus.connect(QStringLiteral("app"));
        ASSERT_TRUE(serviceSide.isConnected() && appSide.isConnected());
    }
    std::unique_ptr<FakeNotificationServer> startService() {
        auto server = std::make_unique<FakeNotificationServer>(serviceSide);
        EXPECT_TRUE(server->registered());
        return server;
    }
    // Shows a notification and waits for its answer; gives the call the service recorded.
    // Whatever the service sent before that answer has reached `notifications` by then.
    FakeNotificationServer::Call show(DesktopNotifications& notifications,
                                      const FakeNotificationServer& server,
                                      const QString& summary) {
        QSignalSpy answered(&notifications, &DesktopNotifications::notifyFinished);
        notifications.notify(summary, QStringLiteral("body"));
        if (!answered.wait(answerMs) || !answered.first().first().toBool() ||
            server.calls().isEmpty()) {
            ADD_FAILURE() << "the service did not show " << summary.toStdString();
            return {};
        }
        return server.calls().last();
    }
};

} // namespace

TEST_F(DesktopNotificationsTest, AsksTheServiceAsTheAppWithAReviewAction) {
    const auto server = startService();
    DesktopNotifications notifications(appSide);
    QSignalSpy answered(&notifications, &DesktopNotifications::notifyFinished);
    notifications.notify(QStringLiteral("12.4 GB can be reclaimed"),
                         QStringLiteral("Derived data and caches have grown since last week."));
    // The answer comes through the event loop, never inside notify(): the service answers
    // on this thread, so a call that waited would have waited for its time to run out.
    EXPECT_EQ(answered.count(), 0);
    ASSERT_TRUE(answered.wait(answerMs));
    EXPECT_TRUE(answered.first().first().toBool());

    ASSERT_EQ(server->calls().size(), 1);
    const auto& call = server->calls().first();
    EXPECT_EQ(call.appName.toStdString(), "Sorvane");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.appIcon.toStdString(), "dev.sorvane.Sorvane");
    EXPECT_EQ(call.summary.toStdString(), "12.4 GB can be reclaimed");
    EXPECT_EQ(call.body.toStdString(), "Derived data and caches have grown since last week.");
    // Review is the default action, the click on the notification, and offered once.
    EXPECT_EQ(call.actions, (QStringList{"default", "Review"}));
    EXPECT_EQ(call.hints.value("desktop-entry").toString().toStdString(), "dev.sorvane.Sorvane");
    const QVariant urgency = call.hints.value("urgency");
    EXPECT_EQ(urgency.metaType().id(), QMetaType::UChar) << "the urgency hint is a byte";
    EXPECT_EQ(urgency.toInt(), 1);
    EXPECT_EQ(call.expireTimeout, -1);
}

TEST_F(DesktopNotificationsTest, ReplacesItsNotificationUntilItIsClosed) {
    const auto server = startService();
    DesktopNotifications notifications(appSide);
    QSignalSpy closed(&notifications, &DesktopNotifications::closed);
    const uint first = show(notifications, *server, "first").id;
    ASSERT_NE(first, 0u);
    EXPECT_EQ(show(notifications, *server, "second").replacesId, first);

    // Asked again before the service answered: each waits for the answer before it, so it
    // replaces the same notification, and of those still waiting only the newest goes.
    QSignalSpy answered(&notifications, &DesktopNotifications::notifyFinished);
    notifications.notify("third", "body");
    notifications.notify("dropped", "body");
    notifications.notify("fourth", "body");
    ASSERT_TRUE(waitFor(answered, 2));
    ASSERT_EQ(server->calls().size(), 4);
    EXPECT_EQ(server->calls()[2].summary.toStdString(), "third");
    EXPECT_EQ(server->calls()[2].replacesId, first);
    EXPECT_EQ(server->calls()[3].summary.toStdString(), "fourth");
    EXPECT_EQ(server->calls()[3].replacesId, first);

    // Another application's notification closing changes nothing.
    server->close(first + 1);
    EXPECT_EQ(show(notifications, *server, "fifth").replacesId, first);
    EXPECT_EQ(closed.count(), 0);

    // Once ours has closed, the next one is a new notification.
    server->close(first);
    ASSERT_TRUE(closed.wait(answerMs));
    const auto afterClose = show(notifications, *server, "sixth");
    EXPECT_EQ(afterClose.replacesId, 0u);
    EXPECT_NE(afterClose.id, first);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(DesktopNotificationsTest, ReviewIsRequestedOnlyFromItsOwnNotification) {
    // Made before the service is on the bus, as when the desktop starts its service for the
    // first notification.
    DesktopNotifications notifications(appSide);
    QSignalSpy review(&notifications, &DesktopNotifications::reviewRequested);
    const auto server = startService();
    const uint ours = show(notifications, *server, "first").id;
    ASSERT_NE(ours, 0u);

    const struct {
        const char* why;
        uint id;
        const char* key;
        qsizetype requests;
    } cases[] = {
        {"a click on the notification, or its Review", ours, "default", 1},
        {"an action it does not offer", ours, "snooze", 0},
        {"a review action of older versions, no longer offered", ours, "review", 0},
        {"another notification's Review", ours + 1, "default", 0},
    };
    for (const auto& c : cases) {
        review.clear();
        server->invokeAction(c.id, QString::fromLatin1(c.key));
        // The service sends its answer after the signal, so by then the signal is here.
        show(notifications, *server, "again");
        EXPECT_EQ(review.count(), c.requests) << c.why;
    }

    // Closed, the notification's actions are no longer ours.
    QSignalSpy closed(&notifications, &DesktopNotifications::closed);
    server->close(ours);
    ASSERT_TRUE(closed.wait(answerMs));
    review.clear();
    server->invokeAction(ours, "default");
    show(notifications, *server, "after closing");
    EXPECT_EQ(review.count(), 0);
}

TEST_F(DesktopNotificationsTest, ShowsNothingWhereNoServiceAnswers) {
    const struct {
        const char* why;
        QDBusConnection bus;
    } cases[] = {
        {"no notification service on the bus", appSide},
        {"no bus at all", QDBusConnection(QStringLiteral("sorvane-never-connected"))},
    };
    for (const auto& c : cases) {
        DesktopNotifications notifications(c.bus);
        QSignalSpy answered(&notifications, &DesktopNotifications::notifyFinished);
        QSignalSpy review(&notifications, &DesktopNotifications::reviewRequested);
        QSignalSpy closed(&notifications, &DesktopNotifications::closed);
        notifications.notify("first", "body");
        notifications.notify("second", "body");
        EXPECT_EQ(answered.count(), 0) << c.why << ": notify() did not return at once";
        // The second goes once the first has failed, and fails the same way.
        ASSERT_TRUE(waitFor(answered, 2)) << c.why;
        EXPECT_FALSE(answered[0].first().toBool()) << c.why;
        EXPECT_FALSE(answered[1].first().toBool()) << c.why;
        EXPECT_EQ(review.count(), 0) << c.why;
        EXPECT_EQ(closed.count(), 0) << c.why;
    }
}
