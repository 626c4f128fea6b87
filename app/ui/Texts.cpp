/*
 * Adapts QML's doubles, dates and strings to the core's formatting functions and converts their
 * results back. The relative times, counts and group figures are put together here instead. The
 * overloads without `now` pass in the current time, so the ones that take it depend on the clock
 * only through their arguments.
 */
#include "Texts.h"

#include "QmlValues.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <chrono>

namespace sorvane {

using qmlvalues::bytesOf;
using qmlvalues::text;

namespace {

Date dateOf(const QDateTime& date) {
    return Date(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

// The "s" is added for every number but 1, so only units with a regular plural fit.
QString plural(qint64 n, const char* unit) {
    return QStringLiteral("%1 %2%3 ago")
        .arg(n)
        .arg(QLatin1String(unit))
        .arg(n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString Texts::formatBytes(double bytes) {
    return text(sorvane::formatBytes(bytesOf(bytes)));
}

QString Texts::formatBytesShort(double bytes) {
    return text(sorvane::formatBytesShort(bytesOf(bytes)));
}

QStringList Texts::splitBytes(double bytes) {
    const auto [number, unit] = sorvane::splitBytes(bytesOf(bytes));
    return {text(number), text(unit)};
}

QString Texts::shortAge(const QDateTime& date) {
    return text(sorvane::shortAge(dateOf(date)));
}

QString Texts::longAge(const QDateTime& date) {
    return text(sorvane::longAge(dateOf(date)));
}

int Texts::ageBucket(const QDateTime& date) {
    return sorvane::ageBucket(dateOf(date));
}

QString Texts::categoryToken(const QString& categoryId) {
    return text(sorvane::categoryToken(categoryId.toStdString()));
}

QString Texts::relativeTime(const QDateTime& date) {
    return relativeTime(date, QDateTime::currentDateTime());
}

QString Texts::scannedNote(const QDateTime& scannedAt) {
    return scannedNote(scannedAt, QDateTime::currentDateTime());
}

QString Texts::scannedNote(const QDateTime& scannedAt, const QDateTime& now) {
    return QStringLiteral("Scanned ") + relativeTime(scannedAt, now) +
           QStringLiteral(" · nothing is cleaned until you choose");
}

QString Texts::relativeTime(const QDateTime& date, const QDateTime& now) {
    if (!date.isValid())
        return QStringLiteral("never");
    const qint64 seconds = date.secsTo(now);
    // A date in the future gives negative seconds and also lands here.
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return plural(seconds / 60, "minute");
    // From here on local calendar days count, not spans of 24 hours: 23:00 seen from 02:00 is
    // three hours back but already "yesterday". Under an hour, minutes win even across midnight.
    const qint64 calendarDays = date.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (seconds < 86'400 && calendarDays == 0)
        return plural(seconds / 3600, "hour");
    if (calendarDays <= 1)
        return QStringLiteral("yesterday");
    if (calendarDays < 7)
        return plural(calendarDays, "day");
    // Whole units are rounded down: 13 days give "1 week ago", 59 days "1 month ago" and 364 days
    // "12 months ago".
    if (calendarDays < 31)
        return plural(calendarDays / 7, "week");
    if (calendarDays < 365)
        return plural(std::max<qint64>(1, calendarDays / 30), "month");
    return plural(calendarDays / 365, "year");
}

QString Texts::itemCount(int count) {
    return counted(count, QStringLiteral("item"), QStringLiteral("items"));
}

QString Texts::counted(int count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

QVariantMap Texts::groupFigure(double totalBytes, double matchingBytes, double knownBytes,
                               bool unreadable, bool undated, bool filtered) {
    const auto figure = [](QString strong, QString rest = {}, bool quiet = false) {
        return QVariantMap{{"strong", strong}, {"rest", rest}, {"quiet", quiet}};
    };
    // The order of the checks sets which state wins. An unreadable group shows no size at all, and
    // one with nothing in its total shows its known bytes as report only, whether or not a filter
    // is on.
    if (unreadable)
        return figure(QStringLiteral("unknown"), QStringLiteral(" · could not be read"));
    if (totalBytes <= 0)
        return figure(formatBytes(knownBytes), QStringLiteral(" · report only"));
    if (!filtered)
        return figure(formatBytes(totalBytes));
    // Without a date a threshold cannot be applied, so the full total is shown, quietly, in place
    // of a matching share.
    if (undated)
        return figure(formatBytes(totalBytes) + QStringLiteral(" · no date"), {}, true);
    // A dash stands for no matching bytes, so the text reads "— / total"; otherwise the matching
    // size comes before the slash.
    return figure(matchingBytes < 1 ? QStringLiteral("—") : formatBytes(matchingBytes),
                  QStringLiteral(" / ") + formatBytes(totalBytes));
}

} // namespace sorvane
