/*
 * Turns a day count held in a QVariant into the choices and texts of the threshold controls, and
 * typed text back into a day count. No state is kept between calls: methods that take a QVariant
 * read it through daysOf, whose empty result stands for no threshold. The chip and segment texts
 * build on label, so they share its wording. presetDays is both the list offered and the test for
 * a custom count, so changing it moves both.
 */
#include "Thresholds.h"

#include "QmlValues.h"
#include "Texts.h"
#include "model/TextFormat.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace sorvane {

using qmlvalues::daysOf;

namespace {

constexpr std::array<int, 4> presetDays{14, 30, 90, 180};
constexpr std::array<int, 5> pickDays{7, 21, 45, 60, 120};

template <std::size_t N> QVariantList variants(const std::array<int, N>& values) {
    QVariantList list;
    for (int v : values)
        list.append(v);
    return list;
}

} // namespace

QString Thresholds::label(const QVariant& days) {
    return qmlvalues::text(sorvane::thresholdLabel(daysOf(days)));
}

QVariantList Thresholds::presets() {
    return variants(presetDays);
}

QVariantList Thresholds::quickPicks() {
    return variants(pickDays);
}

// No threshold is not custom, while a quick pick is: 45 gives true, 90 false.
bool Thresholds::isCustom(const QVariant& days) {
    const auto value = daysOf(days);
    return value && std::find(presetDays.begin(), presetDays.end(), *value) == presetDays.end();
}

int Thresholds::customDays(const QString& text, int fallback) {
    bool ok = false;
    // The locale's parse accepts digit grouping: in an English locale "1,200" reads as 1200 and
    // ends as 999.
    const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
    if (!ok) {
        const qlonglong plain = text.trimmed().toLongLong(&ok);
        // The fallback is clamped too, so a fallback of 0 gives 1.
        if (!ok)
            return std::clamp(fallback, 1, 999);
        return static_cast<int>(std::clamp<qlonglong>(plain, 1, 999));
    }
    // Clamping before the cast keeps a count beyond int from wrapping.
    return static_cast<int>(std::clamp<qlonglong>(value, 1, 999));
}

QString Thresholds::customSegmentTitle(const QVariant& days) {
    return isCustom(days) ? label(days) : QStringLiteral("Custom\u2026");
}

QString Thresholds::filterChipText(const QVariant& days) {
    if (!daysOf(days))
        return label(days);
    return QStringLiteral("Unused %1+").arg(label(days));
}

QString Thresholds::filterChipAccessibleName(const QVariant& days) {
    if (!daysOf(days))
        return QStringLiteral("Any age, filter");
    return QStringLiteral("Unused for %1 or more, filter").arg(label(days));
}

QString Thresholds::matchesText(int count, double bytes, bool acrossAllCategories) {
    return QStringLiteral("Matches %1 \u00b7 %2 %3")
        .arg(Texts::itemCount(count))
        .arg(Texts::formatBytes(bytes))
        .arg(acrossAllCategories ? QStringLiteral("across all categories")
                                 : QStringLiteral("in this category"));
}

} // namespace sorvane
