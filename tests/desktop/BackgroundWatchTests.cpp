// The background watch against a stand-in notification service on a private bus: quiet
// scans when due, one notification a crossing of either line (none for a scan made in the
// window), Review asking for the window, and "Start at login" writing the autostart entry.

#include "BackgroundWatch.h"
#include "FakeNotificationServer.h"
#include "PrivateBus.h"
#include "ReportFixture.h"

#include "Autostart.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorvane;

namespace {

// A report of one cache unused for 200 days, of `gigabytes`, on a volume `free` of 100 GB
// free.
QVariantMap unused(double gigabytes, double freeGigabytes = 50) {
    return {{"categories", QVariantList{QVariantMap{{"id", "npm-cache"}, {"title", "npm cache"}}}},
            {"findings", QVariantList{QVariantMap{{"category", "npm-cache"},
                                                  {"title", "npm cache"},
                                                  {"path", "~/.npm/_cacache"},
                                                  {"bytes", gigabytes * 1e9},
                                                  {"daysAgo", 200}}}},
            {"volumeTotal", 100e9},
            {"volumeFree", freeGigabytes * 1e9}};
}

class Watch : public ::testing::Test {
protected:
    test::PrivateBus bus;
    std::optional<FakeNotificationServer> server;
    std::optional<DesktopNotifications> notifications;
    ReportFixture fixture;
    // Whole milliseconds, as the settings keep times.
    Date now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());

    void SetUp() override {
        ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
        server.emplace(bus.connect(QStringLiteral("service")));
        ASSERT_TRUE(server->registered());
        notifications.emplace(bus.connect(QStringLiteral("app")));
    }

    // Lets a due scan run and be looked at; gives whether it notified.
    static bool lookAfter(BackgroundWatch& watch, const std::function<void()>& start) {
        QSignalSpy looked(&watch, &BackgroundWatch::looked);
        start();
        if (!looked.wait(60'000)) {
            ADD_FAILURE() << "no look came";
            return false;
        }
        return looked.at(0).at(0).toBool();
    }
};

} // namespace

TEST_F(Watch, NotifiesOnceACrossingAndReviewAsksForTheWindow) {
    CleanerModel* model = fixture.modelOfScans(
        {unused(2), unused(2), unused(6), unused(7), unused(1), unused(6), unused(6, 8)});
    BackgroundWatch watch(*model, *notifications, QStringLiteral("/usr/bin/sorvane-app"));
    watch.setClock([this] { return now; });

    // After login: a quiet scan at once, below the line.
    EXPECT_FALSE(lookAfter(watch, [&] { watch.start(true); }));
    EXPECT_EQ(model->watch()->lastWatchScan(), now);
    EXPECT_EQ(watch.nextScan(), now + std::chrono::hours(24));
    // Not due yet: nothing runs.
    watch.due();
    EXPECT_FALSE(model->scanSession()->isScanning());

    // A day on, above the line: one notification.
    now += std::chrono::hours(25);
    EXPECT_TRUE(lookAfter(watch, [&] { watch.due(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->calls().size() == 1; }, 60'000));
    const FakeNotificationServer::Call& call = server->calls().front();
    EXPECT_EQ(call.summary.toStdString(), "6.00 GB unused for 3 months+");
    EXPECT_EQ(call.appName.toStdString(), "Sorvane");
    EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Review")}));

    // Above it still: nothing new. Below it from a scan in the window, which never
    // notifies and counts as a look, then above again: a notification again.
    now += std::chrono::hours(25);
    EXPECT_FALSE(lookAfter(watch, [&] { watch.due(); }));
    now += std::chrono::hours(2);
    EXPECT_FALSE(lookAfter(watch, [&] { model->scanSession()->scan(); }));
    EXPECT_EQ(watch.nextScan(), now + std::chrono::hours(24));
    now += std::chrono::hours(25);
    EXPECT_TRUE(lookAfter(watch, [&] { watch.due(); }));
    // The free space falls below 10%: the more urgent thing is said.
    now += std::chrono::hours(25);
    EXPECT_TRUE(lookAfter(watch, [&] { watch.due(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->calls().size() == 3; }, 60'000));
    EXPECT_EQ(server->calls().back().summary.toStdString(), "Only 8% of your disk is free");

    // Review on the notification asks for the window.
    QSignalSpy review(&watch, &BackgroundWatch::reviewRequested);
    server->invokeAction(server->calls().back().id, QStringLiteral("default"));
    ASSERT_TRUE(review.wait(60'000));

    // Started with the window, which scans itself: the first quiet scan a day later.
    {
        CleanerModel* fresh = fixture.modelOfScans({unused(1)});
        ASSERT_FALSE(fresh->watch()->lastWatchScan());
        BackgroundWatch opened(*fresh, *notifications, QStringLiteral("/usr/bin/sorvane-app"));
        opened.setClock([this] { return now; });
        opened.start(false);
        EXPECT_FALSE(fresh->scanSession()->isScanning());
        EXPECT_EQ(opened.nextScan(), now + std::chrono::hours(24));
    }

    // Off: no scan is planned.
    model->watch()->setSchedule(QStringLiteral("off"));
    EXPECT_EQ(watch.nextScan(), std::nullopt);
    now += std::chrono::hours(24 * 30);
    watch.due();
    EXPECT_FALSE(model->scanSession()->isScanning());
}

// Started at login the watch scans at once, also when it looked an hour ago (before the
// machine was restarted), and the schedule counts from that scan; turned off, it does not.
TEST_F(Watch, AtLoginItScansAtOnceWhateverTheLastLook) {
    {
        CleanerModel* model = fixture.modelOfScans({unused(1), unused(1)});
        model->watch()->setLastWatchScan(now - std::chrono::hours(1));
        BackgroundWatch watch(*model, *notifications, QStringLiteral("/usr/bin/sorvane-app"));
        watch.setClock([this] { return now; });
        EXPECT_FALSE(lookAfter(watch, [&] { watch.start(true); }));
        EXPECT_EQ(model->watch()->lastWatchScan(), now);
        EXPECT_EQ(watch.nextScan(), now + std::chrono::hours(24));
    }
    CleanerModel* off = fixture.modelOfScans({unused(1), unused(1)});
    off->watch()->setSchedule(QStringLiteral("off"));
    BackgroundWatch watch(*off, *notifications, QStringLiteral("/usr/bin/sorvane-app"));
    watch.start(true);
    EXPECT_FALSE(off->scanSession()->isScanning());
    EXPECT_EQ(watch.nextScan(), std::nullopt);
}

// "Start at login" writes the autostart entry for the program and takes it away again;
// the setting starts as the entry is.
TEST_F(Watch, StartAtLoginFollowsTheAutostartEntry) {
    test::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    CleanerModel* model = fixture.modelOfScans({unused(1)});
    {
        BackgroundWatch watch(*model, *notifications, QStringLiteral("/opt/sorvane/sorvane-app"));
        EXPECT_FALSE(model->watch()->startAtLogin());
        model->watch()->setStartAtLogin(true);
        EXPECT_TRUE(Autostart::isEnabled());
        EXPECT_EQ(watch.startAtLoginError().toStdString(), "");
        QFile entry(Autostart::entryPath());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        EXPECT_NE(entry.readAll().indexOf("Exec=/opt/sorvane/sorvane-app --background"), -1);
    }
    model->watch()->setStartAtLogin(false); // no watch follows it now
    BackgroundWatch again(*model, *notifications, QStringLiteral("/opt/sorvane/sorvane-app"));
    EXPECT_TRUE(model->watch()->startAtLogin()) << "the entry is there";
    model->watch()->setStartAtLogin(false);
    EXPECT_FALSE(Autostart::isEnabled());
}
