// Where the tray's panel opens: hanging from the icon on the side facing the screen's
// middle, at the pointer when the tray keeps its icon's place to itself, and always on the
// screen.

#include "TrayPlacement.h"

#include <gtest/gtest.h>

using namespace sorvane;

TEST(TrayPanelPosition, FollowsTheIconThePointerOrTheScreen) {
    const QSize panel(280, 300);
    // A second screen to the right of the first, with a 30-high panel at its top.
    const QRect screen(1920, 30, 2560, 1410);
    struct Case {
        const char* what;
        QRect icon;
        QPoint pointer;
        QPoint expected;
    };
    const Case cases[] = {
        {"below an icon in a top bar, centred on it", QRect(3000, 4, 24, 24), QPoint(0, 0),
         QPoint(3012 - 140, 32)},
        {"above an icon in a bottom bar", QRect(3000, 1412, 24, 24), QPoint(0, 0),
         QPoint(3012 - 140, 1412 - 4 - 300)},
        {"an icon in the right corner: pulled back onto the screen", QRect(4450, 4, 24, 24),
         QPoint(0, 0), QPoint(1920 + 2560 - 280, 32)},
        {"an icon in the left corner of a bottom bar", QRect(1922, 1412, 24, 24), QPoint(0, 0),
         QPoint(1920, 1108)},
        {"no icon geometry: below the pointer in the upper half", QRect(), QPoint(2500, 40),
         QPoint(2500 - 140, 44)},
        {"no icon geometry: above the pointer in the lower half", QRect(), QPoint(2500, 1300),
         QPoint(2500 - 140, 1300 - 4 - 300)},
        {"the pointer at the far bottom-right corner", QRect(), QPoint(4479, 1439),
         QPoint(4480 - 280, 1439 - 4 - 300)},
        {"the pointer off the screen's top-left", QRect(), QPoint(1900, 0), QPoint(1920, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trayPanelPosition(c.icon, c.pointer, panel, screen), c.expected) << c.what;
}

TEST(ReopenedFrame, ComesBackWhereItWasAndOnTheScreen) {
    const QRect screen(0, 32, 1920, 1048); // a top bar of 32
    struct Case {
        const char* what;
        QRect last;
        QRect expected;
    };
    const Case cases[] = {
        {"where it was", QRect(300, 120, 1180, 790), QRect(300, 120, 1180, 790)},
        {"its foot below the screen: lifted", QRect(300, 600, 1180, 790),
         QRect(300, 1080 - 790, 1180, 790)},
        {"off to the left: pulled back", QRect(-200, 100, 1180, 790), QRect(0, 100, 1180, 790)},
        {"taller than the screen: its title bar at the top", QRect(100, 500, 1180, 1200),
         QRect(100, 32, 1180, 1200)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reopenedFrame(c.last, screen), c.expected) << c.what;
}

TEST(TrayPanelPosition, APanelLargerThanTheScreenStartsAtItsCorner) {
    const QRect screen(0, 0, 200, 200);
    EXPECT_EQ(trayPanelPosition(QRect(150, 150, 20, 20), QPoint(), QSize(280, 300), screen),
              QPoint(0, 0));
    EXPECT_EQ(trayPanelPosition(QRect(), QPoint(150, 20), QSize(280, 300), screen), QPoint(0, 0));
}
