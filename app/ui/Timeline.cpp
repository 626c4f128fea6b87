/*
 * Places dates on an axis that has 540 days ago at x = 0 and today at the full width, and builds
 * the maps for its tick labels and markers. markers() works from a context's dated signals or,
 * without a context, from the last activity alone. The ages it gives go through position() or
 * labelPosition() to become x coordinates.
 */
#include "Timeline.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

std::optional<QDateTime> dateOf(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QDateTime date = value.toDateTime();
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// Days from `date` to `now`, fractional, within 0…540.
double daysBefore(const QDateTime& date, const QDateTime& now) {
    // A date 36 hours back gives 1.5 days; a date in the future would be negative and becomes 0.
    const double days = double(date.msecsTo(now)) / 86'400'000.0;
    return std::clamp(days, 0.0, Timeline::spanDays);
}

QString colorRoleOf(const QString& source) {
    if (source == QLatin1String("lastCommit"))
        return QStringLiteral("safe");
    if (source == QLatin1String("gitActivity"))
        return QStringLiteral("review");
    if (source == QLatin1String("manifest"))
        return QStringLiteral("textSecondary");
    return QStringLiteral("accent");
}

// The help text rounds down, so 1.9 days reads as 1. The days are already clamped, so a date older
// than the axis reads as 540.
QVariantMap marker(const QString& label, double days, const QString& colorRole, bool isWinner) {
    return {{QStringLiteral("label"), label},
            {QStringLiteral("days"), days},
            {QStringLiteral("colorRole"), colorRole},
            {QStringLiteral("isWinner"), isWinner},
            {QStringLiteral("help"),
             QStringLiteral("%1: %2 days ago").arg(label).arg(qint64(std::floor(days)))}};
}

} // namespace

double Timeline::position(double days, double width) {
    // NaN and infinities count as 0 days, since clamping alone would let NaN through.
    const double d = std::clamp(std::isfinite(days) ? days : 0.0, 0.0, spanDays);
    // The square root gives recent days more room: at a width of 400, 540 days lie at 0, 135 days
    // at 200 and today at 400.
    return width * (1.0 - std::sqrt(d / spanDays));
}

double Timeline::labelPosition(double days, double width) {
    // Labels keep 16 from both ends: at a width of 400, today's moves from 400 to 384. The inner
    // max keeps the upper bound from falling below the lower one when the width is under 32, which
    // std::clamp does not allow.
    return std::clamp(position(days, width), 16.0, std::max(16.0, width - 16.0));
}

QVariantList Timeline::axisLabels() {
    static const struct {
        int days;
        const char* label;
    } ticks[] = {{540, "18 mo"}, {365, "1 yr"}, {180, "6 mo"},
                 {90, "3 mo"},   {30, "1 mo"},  {0, "today"}};
    QVariantList list;
    for (const auto& tick : ticks)
        list.append(QVariantMap{{QStringLiteral("days"), tick.days},
                                {QStringLiteral("label"), QLatin1String(tick.label)}});
    return list;
}

QVariantList Timeline::markers(const QVariant& context, const QVariant& lastActivity) {
    return markers(context, lastActivity, QDateTime::currentDateTimeUtc());
}

QVariantList Timeline::markers(const QVariant& context, const QVariant& lastActivity,
                               const QDateTime& now) {
    QVariantList list;
    // An empty map still counts as a context, and gives no markers rather than falling back to the
    // last activity.
    if (!context.isValid() || context.isNull()) {
        if (const auto last = dateOf(lastActivity))
            list.append(marker(QStringLiteral("Newest file"), daysBefore(*last, now),
                               QStringLiteral("accent"), true));
        return list;
    }
    const QVariantMap map = context.toMap();
    const QString winner = map.value(QStringLiteral("source")).toString();
    QVariantList winners;
    for (const QVariant& entry : map.value(QStringLiteral("signals")).toList()) {
        const QVariantMap signal = entry.toMap();
        const auto date = dateOf(signal.value(QStringLiteral("date")));
        if (!date)
            continue;
        const QString source = signal.value(QStringLiteral("source")).toString();
        const QVariantMap m = marker(signal.value(QStringLiteral("label")).toString(),
                                     daysBefore(*date, now), colorRoleOf(source), source == winner);
        // Every other marker before the winner, each group in signal order.
        (source == winner ? winners : list).append(m);
    }
    return list + winners;
}

} // namespace sorvane
