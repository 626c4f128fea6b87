// The background watch's settings and memory: kept in the settings file within their
// bounds, when the next scan is due, and one notification a crossing of either line.

#include "AppTestSupport.h"

#include "WatchSettings.h"

using namespace sorvane;

TEST(WatchSettingsTest, KeptInTheSettingsFileWithinTheirBounds) {
    test::TempDir dir;
    // Both instances below open this one path, so the second can only learn the values through the
    // file.
    const QString file = QString::fromStdString((dir / "Sorvane.conf").string());
    {
        WatchSettings watch(file);
        EXPECT_EQ(test::text(watch.schedule()), "daily");
        EXPECT_EQ(watch.notifyUnusedBytes(), 5'000'000'000);
        EXPECT_EQ(watch.notifyFreePercent(), 10);
        EXPECT_FALSE(watch.startAtLogin());
        QSignalSpy schedule(&watch, &WatchSettings::scheduleChanged);
        // Two signals are expected: "weekly" replaces the default, then the unknown name falls
        // back to "daily", which is a change again.
        watch.setSchedule("weekly");
        watch.setSchedule("hourly"); // unknown: daily
        EXPECT_EQ(schedule.count(), 2);
        watch.setSchedule("weekly");
        watch.setNotifyUnusedBytes(10);
        EXPECT_EQ(watch.notifyUnusedBytes(), 1'000'000'000) << "at least 1 GB";
        watch.setNotifyUnusedBytes(20'000'000'000);
        // The percentage is held within 1 to 50, so 80 is stored as 50 and 0 as 1.
        watch.setNotifyFreePercent(80);
        EXPECT_EQ(watch.notifyFreePercent(), 50);
        watch.setNotifyFreePercent(0);
        EXPECT_EQ(watch.notifyFreePercent(), 1);
        // 15 lies inside the bounds and differs from the default of 10, so reading it back below
        // shows it was saved.
        watch.setNotifyFreePercent(15);
        watch.setStartAtLogin(true);
        watch.setLastWatchScan(dateFromUnix(1'800'000'000));
    }
    // The first instance has been destroyed at the end of its scope, before this one reads the
    // file.
    const WatchSettings again(file);
    EXPECT_EQ(test::text(again.schedule()), "weekly");
    EXPECT_EQ(again.notifyUnusedBytes(), 20'000'000'000);
    EXPECT_EQ(again.notifyFreePercent(), 15);
    EXPECT_TRUE(again.startAtLogin());
    EXPECT_EQ(again.lastWatchScan(), dateFromUnix(1'800'000'000));
}

TEST(WatchSettingsTest, TheNextScanFollowsTheSchedule) {
    test::TempDir dir;
    WatchSettings watch(QString::fromStdString((dir / "Sorvane.conf").string()));
    const Date now = dateFromUnix(1'800'000'000);
    // At 30 hours ago the daily scan is already 6 hours overdue; the due time is given as it is,
    // in the past, and not moved up to now.
    const Date yesterday = now - std::chrono::hours(30);
    EXPECT_EQ(watch.nextScan(std::nullopt, now), now) << "never scanned: now";
    EXPECT_EQ(watch.nextScan(yesterday, now), yesterday + std::chrono::hours(24));
    watch.setSchedule("weekly");
    // 168 hours after the last scan, which is 138 hours from now.
    EXPECT_EQ(watch.nextScan(yesterday, now), yesterday + std::chrono::hours(24 * 7));
    watch.setSchedule("off");
    EXPECT_EQ(watch.nextScan(yesterday, now), std::nullopt);
    // "off" wins over the rule that a volume never scanned is due at once.
    EXPECT_EQ(watch.nextScan(std::nullopt, now), std::nullopt);
}

// Crossing a line notifies once; staying above it does not again; coming back below it
// and above again does. The free space below its line says the more urgent thing.
TEST(WatchSettingsTest, OneNotificationACrossing) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir / "Sorvane.conf").string());
    WatchSettings watch(file);
    // The third figure, what can be cleaned, is kept 1 GB above the unused one so the texts show
    // which was used. With a capacity of 100 GB, each GB free is one percent.
    const auto look = [&](std::int64_t unused, std::int64_t free, std::optional<int> days = 90) {
        return watch.look({unused, days, unused + 1'000'000'000, free, 100'000'000'000});
    };
    EXPECT_FALSE(look(4'000'000'000, 50'000'000'000)) << "below the line";
    const auto above = look(6'000'000'000, 50'000'000'000);
    ASSERT_TRUE(above);
    EXPECT_EQ(test::text(above->summary), "6.00 GB unused for 3 months+");
    EXPECT_EQ(test::text(above->body),
              "Developer tools keep 6.00 GB you haven\u2019t touched in 3 months. Review it in "
              "Sorvane; nothing is removed until you choose.");
    EXPECT_FALSE(look(7'000'000'000, 50'000'000'000)) << "still above: nothing new";
    // A second instance is opened while the first still lives, so the crossing must already be in
    // the file once look() returns.
    EXPECT_FALSE(WatchSettings(file).look({7'000'000'000, 90, 0, 50'000'000'000, 100'000'000'000}))
        << "remembered across starts";
    // Falling below the line notifies nothing, but it arms the line again for the next look.
    EXPECT_FALSE(look(1'000'000'000, 50'000'000'000));
    EXPECT_TRUE(look(6'000'000'000, 50'000'000'000)) << "back above";

    // The unused line is still marked as crossed, so only the free space, 8 of 100 GB, is new
    // here.
    const auto low = look(6'000'000'000, 8'000'000'000);
    ASSERT_TRUE(low) << "the free space fell below 10%";
    EXPECT_EQ(test::text(low->summary), "Only 8% of your disk is free");
    EXPECT_EQ(test::text(low->body), "Developer tools take 7.00 GB that can be cleaned. Review it "
                                     "in Sorvane; nothing is removed until you choose.");
    EXPECT_FALSE(look(6'000'000'000, 7'000'000'000));
    // Marks the unused line as already notified and the free space line as not, so only the zero
    // capacity could trigger a notification.
    watch.setCrossings(true, false);
    EXPECT_FALSE(watch.look({6'000'000'000, 90, 7'000'000'000, 0, 0}))
        << "a volume that gave no figures is no low one";

    // Any age: what can be cleaned at all.
    watch.setCrossings(false, false);
    // Without an age the summary drops the months and still names the first figure, 6 GB, not the
    // 7 GB.
    const auto any = look(6'000'000'000, 50'000'000'000, std::nullopt);
    ASSERT_TRUE(any);
    EXPECT_EQ(test::text(any->summary), "6.00 GB can be cleaned");
}
