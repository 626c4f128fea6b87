// The preferences alone, over a settings file of their own: what survives a restart, what
// QML may assign, and when they notify.

#include "AppTestSupport.h"

#include "Preferences.h"

#include <QSettings>

using namespace sorvane;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // It is built from `dir`, so it must stay declared after it.
    const QString file = QString::fromStdString((dir / "Sorvane.conf").string());

    // Reads through a new QSettings instead of a Preferences object, so a test sees what was
    // stored and not what an object remembers. An absent key gives an invalid QVariant, which
    // converts to 0 or to an empty string.
    QVariant stored(const char* key) { return QSettings(file, QSettings::IniFormat).value(key); }
};

} // namespace

TEST_F(PreferencesTest, ChoicesSurviveARestartButTheSkippedPermissionScreenDoesNot) {
    {
        // The scope destroys this object before `again` is made, which stands for the restart:
        // whatever `again` knows has to come from the file.
        Preferences preferences(file);
        EXPECT_EQ(preferences.unusedDays(), 90) << "the default before any choice";
        EXPECT_EQ(preferences.sortOrder(), FindingSort::size);
        EXPECT_EQ(preferences.expandedSections(), "");
        EXPECT_FALSE(preferences.skippedFullDiskAccess());
        EXPECT_EQ(preferences.sidebarWidth(), 256);
        preferences.setSidebarWidth(300);
        preferences.setUnusedDays(30);
        preferences.setSortOrder(FindingSort::oldest);
        preferences.setExpandedSections("JavaScript,Projects");
        preferences.setSkippedFullDiskAccess(true);
    }
    EXPECT_EQ(stored("unusedDays").toInt(), 30);
    EXPECT_EQ(stored("sortOrder").toString(), "oldest");
    EXPECT_EQ(stored("expandedSections").toString(), "JavaScript,Projects");

    Preferences again(file);
    EXPECT_EQ(again.unusedDays(), 30);
    EXPECT_EQ(again.sortOrder(), FindingSort::oldest);
    EXPECT_EQ(again.expandedSections(), "JavaScript,Projects");
    EXPECT_FALSE(again.skippedFullDiskAccess()) << "asked again on every start";
    EXPECT_EQ(again.sidebarWidth(), 300);

    // A width out of bounds, set or stored, is brought within them.
    again.setSidebarWidth(1000);
    EXPECT_EQ(again.sidebarWidth(), 320);
    // Written past the setter, so it is the reading side that has to bring 12 up to the lower
    // bound of 220.
    QSettings(file, QSettings::IniFormat).setValue("sidebarWidth", 12);
    EXPECT_EQ(Preferences(file).sidebarWidth(), 220);
    // Text that is no number gives the default of 256. If it were converted to 0 first and then
    // brought within bounds, the result would be 220.
    QSettings(file, QSettings::IniFormat).setValue("sidebarWidth", "wide");
    EXPECT_EQ(Preferences(file).sidebarWidth(), 256);

    // Any age is written as -1 and read back as any age, not as the default.
    again.setUnusedDays(std::nullopt);
    // An absent key would read as 0 here, so -1 shows that the choice was really stored.
    EXPECT_EQ(stored("unusedDays").toInt(), -1);
    EXPECT_EQ(Preferences(file).unusedDays(), std::nullopt);
}

// A link planted at the settings file is read through but never written through: choices
// last until the app quits, and the file the link leads to keeps what it held.
TEST_F(PreferencesTest, ALinkAtTheSettingsFileIsNotWrittenThrough) {
    const std::filesystem::path victim = dir / "authorized_keys";
    test::writeFile(victim, "[General]\nunusedDays=30\n");
    std::filesystem::create_symlink(victim, dir / "Sorvane.conf");
    {
        Preferences preferences(file);
        EXPECT_EQ(preferences.unusedDays(), 30) << "read through the link";
        preferences.setUnusedDays(7);
        EXPECT_EQ(preferences.unusedDays(), 7);
    }
    EXPECT_EQ(test::readFile(victim), "[General]\nunusedDays=30\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Sorvane.conf"));
}

TEST_F(PreferencesTest, EachPropertyNotifiesOnlyWhenItsValueChanges) {
    Preferences preferences(file);
    // The spies are attached after construction, so they count what the setters send and nothing
    // from the loading of the file.
    QSignalSpy days(&preferences, &Preferences::unusedDaysChanged);
    QSignalSpy sort(&preferences, &Preferences::sortOrderChanged);
    QSignalSpy sections(&preferences, &Preferences::expandedSectionsChanged);
    QSignalSpy skipped(&preferences, &Preferences::skippedFullDiskAccessChanged);

    // The values they already have.
    preferences.setUnusedDays(90);
    preferences.setSortOrder(FindingSort::size);
    preferences.setExpandedSections("");
    preferences.setSkippedFullDiskAccess(false);
    // Counts cannot be negative, so a sum of 0 means that none of the four signals was sent.
    EXPECT_EQ(days.count() + sort.count() + sections.count() + skipped.count(), 0);
    EXPECT_EQ(stored("unusedDays").toInt(), 90) << "the threshold is written even unchanged";

    preferences.setUnusedDays(14);
    preferences.setSortOrder(FindingSort::oldest);
    preferences.setExpandedSections("Apple");
    preferences.setSkippedFullDiskAccess(true);
    EXPECT_EQ(days.count(), 1);
    EXPECT_EQ(sort.count(), 1);
    EXPECT_EQ(sections.count(), 1);
    EXPECT_EQ(skipped.count(), 1);
}

TEST_F(PreferencesTest, QmlAssignmentsAreConvertedOrIgnored) {
    // One assignment by property name, with the values both properties must have after it. In
    // `days`, nullopt stands for any age.
    struct Case {
        const char* property;
        QVariant value;
        std::optional<int> days;
        FindingSort sort;
    };
    // Each assignment follows the one before it.
    const std::vector<Case> cases{
        {"unusedDays", 45, 45, FindingSort::size},
        {"unusedDays", QVariant::fromValue(nullptr), std::nullopt, FindingSort::size},
        {"unusedDays", 180.0, 180, FindingSort::size},
        {"unusedDays", "soon", std::nullopt, FindingSort::size}, // not a number: any age
        {"sortOrder", "oldest", std::nullopt, FindingSort::oldest},
        {"sortOrder", "newest", std::nullopt, FindingSort::oldest}, // unknown: ignored
        {"sortOrder", "size", std::nullopt, FindingSort::size},
    };
    Preferences preferences(file);
    // One object runs through all rows, so a row also expects what earlier rows left behind:
    // "newest" still expects `oldest` because the row before it set that. Moving a row changes
    // what its neighbours must expect.
    for (const Case& c : cases) {
        // Goes through the meta-object as QML does, so the QVariant reaches the property
        // unconverted. The two properties treat bad input differently: "soon" turns 180 into any
        // age, while an unknown sort order keeps the current one.
        preferences.setProperty(c.property, c.value);
        const std::string label = std::string(c.property) + "=" + test::text(c.value.toString());
        EXPECT_EQ(preferences.unusedDays(), c.days) << label;
        EXPECT_EQ(preferences.sortOrder(), c.sort) << label;
    }
    // The last assignment to this property was "soon", so it still holds any age here.
    EXPECT_TRUE(preferences.property("unusedDays").isNull()) << "any age reads as null";
    EXPECT_EQ(preferences.property("sortOrder").toString(), "size");
}
