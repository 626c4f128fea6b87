/*
 * Keeps the user's choices in memory and mirrors the lasting ones to QSettings. The constructor
 * reads the stored values once; after that the getters answer from the members, and the setters
 * write through and signal real changes. The threshold and the sort order send a pair of listing
 * signals around the assignment, before their own property signal. The qml accessors translate
 * between QVariant or text and the typed values, then go through the same setters.
 */
#include "Preferences.h"

#include "SettingsPlaces.h"

#include <QSettings>
#include <algorithm>

namespace sorvane {

namespace {

const char* const unusedDaysKey = "unusedDays";
const char* const sortOrderKey = "sortOrder";
const char* const expandedSectionsKey = "expandedSections";
const char* const sidebarWidthKey = "sidebarWidth";

int sidebarWidthWithinBounds(int width) {
    // 100 becomes 220, 400 becomes 320, and 256 stays.
    return std::clamp(width, Preferences::minimumSidebarWidth, Preferences::maximumSidebarWidth);
}

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

Preferences::Preferences(const QString& settingsFile, QObject* parent)
    : QObject(parent)
    , settings_(openSettings(settingsFile)) {
    // A stored value that is not a number reads as 0, which means any age.
    const QVariant days = settings_->value(unusedDaysKey);
    // A missing key and a stored "any age" must stay apart: the first gives 90 days, while the -1
    // that setUnusedDays() writes for no threshold reads back as none.
    if (!days.isValid()) {
        unusedDays_ = 90;
    } else {
        const int stored = days.toInt();
        unusedDays_ = stored <= 0 ? std::nullopt : std::optional(stored);
    }
    // Anything but "oldest", a missing value included, means by size.
    sortOrder_ = settings_->value(sortOrderKey).toString() == QLatin1String("oldest")
                     ? FindingSort::oldest
                     : FindingSort::size;
    expandedSections_ = settings_->value(expandedSectionsKey).toString();
    bool isNumber = false;
    const int width = settings_->value(sidebarWidthKey).toInt(&isNumber);
    // A missing or unreadable width leaves the ideal width from the member's initializer.
    if (isNumber)
        sidebarWidth_ = sidebarWidthWithinBounds(width);
}

Preferences::~Preferences() = default;

void Preferences::setUnusedDays(std::optional<int> days) {
    // Written before the comparison: choosing 90 while 90 is only the default still stores it as
    // the user's choice.
    settings_->setValue(unusedDaysKey, days ? *days : -1);
    if (days == unusedDays_)
        return;
    Q_EMIT listingAboutToChange();
    unusedDays_ = days;
    Q_EMIT listingChanged(ListChange::threshold);
    Q_EMIT unusedDaysChanged();
}

void Preferences::setSortOrder(FindingSort order) {
    // Stored even when unchanged, as in setUnusedDays().
    settings_->setValue(sortOrderKey, text(rawValue(order)));
    if (order == sortOrder_)
        return;
    Q_EMIT listingAboutToChange();
    sortOrder_ = order;
    Q_EMIT listingChanged(ListChange::sortOrder);
    Q_EMIT sortOrderChanged();
}

void Preferences::setExpandedSections(const QString& raw) {
    if (raw == expandedSections_)
        return;
    expandedSections_ = raw;
    settings_->setValue(expandedSectionsKey, raw);
    Q_EMIT expandedSectionsChanged();
}

void Preferences::setSidebarWidth(int width) {
    // Clamped before the comparison, so dragging on to 400 when already at 320 writes and signals
    // nothing.
    width = sidebarWidthWithinBounds(width);
    if (width == sidebarWidth_)
        return;
    sidebarWidth_ = width;
    settings_->setValue(sidebarWidthKey, width);
    Q_EMIT sidebarWidthChanged();
}

void Preferences::setSkippedFullDiskAccess(bool skipped) {
    if (skipped == skippedFullDiskAccess_)
        return;
    skippedFullDiskAccess_ = skipped;
    Q_EMIT skippedFullDiskAccessChanged();
}

QVariant Preferences::qmlUnusedDays() const {
    return unusedDays_ ? QVariant(*unusedDays_) : QVariant();
}

void Preferences::setQmlUnusedDays(const QVariant& days) {
    bool isNumber = false;
    // Null, undefined and values that do not convert to a number all end as no threshold.
    const int value = days.isValid() && !days.isNull() ? days.toInt(&isNumber) : 0;
    setUnusedDays(isNumber ? std::optional(value) : std::nullopt);
}

QString Preferences::qmlSortOrder() const {
    return text(rawValue(sortOrder_));
}

void Preferences::setQmlSortOrder(const QString& order) {
    // A name that findingSortFromRaw() does not know leaves the current order as it is.
    if (const auto sort = findingSortFromRaw(order.toStdString()))
        setSortOrder(*sort);
}

} // namespace sorvane
