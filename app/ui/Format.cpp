/*
 * Turns byte counts, dates, day thresholds and item counts into the texts, widths and small maps
 * that QML shows. Values from QML are first converted by bytesOf, dateOf and daysOf, then rendered
 * by the core's functions of the same names; sentences around those figures are put together here.
 * No state is kept, so the functions can be called in any order. The one-argument relativeTime and
 * scannedNote read the clock, so their texts grow stale until asked for again. The list
 * diskSegmentBytes returns has the form that diskSegmentWidths takes.
 */
#include "Format.h"

#include "model/FindingSort.h"
#include "model/TextFormat.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace sorvane {

namespace {

// Besides filling the controls, this list decides in isCustomDays what counts as custom, so
// changing it also changes which day counts get the custom segment's title.
constexpr std::array<int, 4> presets{14, 30, 90, 180};
constexpr std::array<int, 5> picks{7, 21, 45, 60, 120};

// NaN and the infinities count as 0. Other values are clamped just inside the 64-bit range (about
// ±9.22e18) before the cast, because converting a double that does not fit is undefined behaviour.
// Fractions are cut off: 0.9 becomes 0.
std::int64_t bytesOf(double bytes) {
    if (!std::isfinite(bytes))
        return 0;
    return static_cast<std::int64_t>(std::clamp(bytes, -9.2e18, 9.2e18));
}

Date dateOf(const QDateTime& date) {
    return Date(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString plural(qint64 n, const char* unit) {
    return QStringLiteral("%1 %2%3 ago")
        .arg(n)
        .arg(QLatin1String(unit))
        .arg(n == 1 ? QString() : QStringLiteral("s"));
}

// No value means any age. JavaScript's undefined arrives as an invalid variant and null as a null
// one, and both are caught before toInt. A value that cannot be read as a number, such as "abc",
// also ends up as any age.
std::optional<std::int64_t> daysOf(const QVariant& days) {
    if (!days.isValid() || days.isNull())
        return std::nullopt;
    bool ok = false;
    const int value = days.toInt(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

QString Format::formatBytes(double bytes) {
    // The namespace is spelled out because inside the class the bare name finds this member, not
    // the core's function. The same holds for the wrappers below.
    return text(sorvane::formatBytes(bytesOf(bytes)));
}

QString Format::formatBytesShort(double bytes) {
    return text(sorvane::formatBytesShort(bytesOf(bytes)));
}

QStringList Format::splitBytes(double bytes) {
    const auto [number, unit] = sorvane::splitBytes(bytesOf(bytes));
    return {text(number), text(unit)};
}

QString Format::thresholdLabel(const QVariant& days) {
    return text(sorvane::thresholdLabel(daysOf(days)));
}

QString Format::shortAge(const QDateTime& date) {
    return text(sorvane::shortAge(dateOf(date)));
}

QString Format::longAge(const QDateTime& date) {
    return text(sorvane::longAge(dateOf(date)));
}

int Format::ageBucket(const QDateTime& date) {
    return sorvane::ageBucket(dateOf(date));
}

QString Format::categoryToken(const QString& categoryId) {
    return text(sorvane::categoryToken(categoryId.toStdString()));
}

QString Format::relativeTime(const QDateTime& date) {
    return relativeTime(date, QDateTime::currentDateTime());
}

QString Format::scannedNote(const QDateTime& scannedAt) {
    return scannedNote(scannedAt, QDateTime::currentDateTime());
}

QString Format::scannedNote(const QDateTime& scannedAt, const QDateTime& now) {
    return QStringLiteral("Scanned ") + relativeTime(scannedAt, now) +
           QStringLiteral(" · nothing is cleaned until you choose");
}

// Works with elapsed seconds under an hour and with local calendar days beyond that. From 23:50 to
// 00:20 gives "30 minutes ago", but from 23:00 to 01:30 gives "yesterday", although only two and a
// half hours have passed.
QString Format::relativeTime(const QDateTime& date, const QDateTime& now) {
    if (!date.isValid())
        return QStringLiteral("never");
    const qint64 seconds = date.secsTo(now);
    // A date in the future gives a negative count and also lands here.
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return plural(seconds / 60, "minute");
    // Both ends are converted to local time first, so that the day changes at the user's midnight
    // whatever time zone each value carries.
    const qint64 calendarDays = date.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (seconds < 86'400 && calendarDays == 0)
        return plural(seconds / 3600, "hour");
    // Zero days can get this far too: on a 25-hour day, when the clocks go back, 24 hours can pass
    // within one date.
    if (calendarDays <= 1)
        return QStringLiteral("yesterday");
    if (calendarDays < 7)
        return plural(calendarDays, "day");
    if (calendarDays < 31)
        return plural(calendarDays / 7, "week");
    // Months count as 30 days and years as 365, both rounded down: 59 days is "1 month ago", 364
    // days "12 months ago" and 365 days "1 year ago".
    if (calendarDays < 365)
        return plural(std::max<qint64>(1, calendarDays / 30), "month");
    return plural(calendarDays / 365, "year");
}

QString Format::itemCount(int count) {
    return counted(count, QStringLiteral("item"), QStringLiteral("items"));
}

QString Format::counted(int count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// `matching` is taken to be part of `cleanable`, and `cleanable` part of the used space, so each
// is subtracted from the next larger one. With a total of 500, 200 free, 50 cleanable and 20
// matching, the result is 250, 30, 20 and 200. The floors keep figures that don't agree from
// giving a negative segment.
QVariantList Format::diskSegmentBytes(double cleanable, double matching, double volumeTotal,
                                      double volumeFree) {
    const double used = std::max(0.0, volumeTotal - volumeFree);
    return {std::max(0.0, used - cleanable), std::max(0.0, cleanable - matching), matching,
            volumeFree};
}

template <std::size_t N> QVariantList variants(const std::array<int, N>& values) {
    QVariantList list;
    for (int v : values)
        list.append(v);
    return list;
}

QVariantList Format::agePresets() {
    return variants(presets);
}

QVariantList Format::quickPicks() {
    return variants(picks);
}

// Any age is not custom. A quick pick such as 45 is, since only the presets are looked up.
bool Format::isCustomDays(const QVariant& days) {
    const auto value = daysOf(days);
    return value && std::find(presets.begin(), presets.end(), *value) == presets.end();
}

// The number is clamped while still 64 bits wide, so a large one cannot wrap when narrowed to int:
// "0" gives 1 and "5000" gives 999. Text too large even for 64 bits fails to parse and gives the
// fallback.
int Format::customDays(const QString& text, int fallback) {
    bool ok = false;
    const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
    if (!ok) {
        // QString parses by the C locale's rules, so plain digits are still read where the user's
        // locale writes numbers differently.
        const qlonglong plain = text.trimmed().toLongLong(&ok);
        if (!ok)
            return std::clamp(fallback, 1, 999);
        return static_cast<int>(std::clamp<qlonglong>(plain, 1, 999));
    }
    return static_cast<int>(std::clamp<qlonglong>(value, 1, 999));
}

QString Format::customSegmentTitle(const QVariant& days) {
    return isCustomDays(days) ? thresholdLabel(days) : QStringLiteral("Custom\u2026");
}

QString Format::filterChipText(const QVariant& days) {
    // Any age is handled first, because its label is a complete text that would make no sense
    // inside "Unused …+".
    if (!daysOf(days))
        return thresholdLabel(days);
    return QStringLiteral("Unused %1+").arg(thresholdLabel(days));
}

QString Format::filterChipAccessibleName(const QVariant& days) {
    if (!daysOf(days))
        return QStringLiteral("Any age, filter");
    return QStringLiteral("Unused for %1 or more, filter").arg(thresholdLabel(days));
}

QString Format::matchesText(int count, double bytes, bool acrossAllCategories) {
    return QStringLiteral("Matches %1 \u00b7 %2 %3")
        .arg(itemCount(count))
        .arg(formatBytes(bytes))
        .arg(acrossAllCategories ? QStringLiteral("across all categories")
                                 : QStringLiteral("in this category"));
}

// The prefixes are compared with case and only at the start of a note. "Reinstal" stops before the
// spelling's second "l", so it also covers "Reinstalled". An empty result means the row has no
// note, also when all of them were passed over.
QString Format::confirmNote(const QString& risk, const QStringList& notes) {
    if (risk == QStringLiteral("safe"))
        return {};
    for (const QString& note : notes)
        if (!note.startsWith(QStringLiteral("Reinstal")) &&
            !note.startsWith(QStringLiteral("Rebuilt")))
            return note;
    return {};
}

QString Format::acknowledgement(int count) {
    return count == 1
               ? QStringLiteral("I\u2019ve checked this item and want it gone")
               : QStringLiteral("I\u2019ve checked these %1 items and want them gone").arg(count);
}

QString Format::doneOverline(bool stopped, int cleaned, int total, int partial) {
    QString line = QStringLiteral("%1 \u00b7 %2 OF %3 CLEANED")
                       .arg(stopped ? QStringLiteral("STOPPED") : QStringLiteral("DONE"))
                       .arg(cleaned)
                       .arg(total);
    if (partial > 0)
        line += QStringLiteral(" \u00b7 %1 IN PART").arg(partial);
    return line;
}

// `plannedBytes` includes `trashedBytes`, so what is freed now is the difference: 50 MB planned
// with 40 MB going to the Trash reads as 10 MB now and 40 MB more. The result is rich text, and
// `strong` goes into it unchanged as the font colour.
QString Format::reviewSubtitle(double plannedBytes, double trashedBytes, const QString& strong) {
    const auto bold = [&strong](double bytes) {
        return QStringLiteral("<font color=\"%1\"><b>%2</b></font>")
            .arg(strong, formatBytes(bytes));
    };
    const QString review = QStringLiteral(". Review what happens to each one.");
    if (bytesOf(trashedBytes) <= 0)
        return QStringLiteral("Frees about ") + bold(plannedBytes) + review;
    return QStringLiteral("Frees about ") + bold(plannedBytes - trashedBytes) +
           QStringLiteral(" now \u00b7 ") + bold(trashedBytes) +
           QStringLiteral(" more once the Trash is emptied") + review;
}

// A difference of exactly 1,000,000,000 bytes still gives no note, and neither does freeing more
// than was estimated. With 5 GB deleted and 3 GB freed the note appears; with 4.5 GB freed it does
// not.
QString Format::estimateNote(double deletedBytes, double freedBytes) {
    if (bytesOf(deletedBytes) - bytesOf(freedBytes) <= 1'000'000'000)
        return {};
    return QStringLiteral("The deleted items were estimated at %1. Data another copy still "
                          "uses, such as a local Time Machine snapshot, is freed only when that "
                          "copy goes.")
        .arg(formatBytes(deletedBytes));
}

QString Format::skippedHeading(int skipped, int partial) {
    const auto items = [](int count) {
        return count == 1 ? QStringLiteral("1 item was")
                          : QStringLiteral("%1 items were").arg(count);
    };
    if (partial == 0)
        return items(skipped) + QStringLiteral(" skipped");
    if (skipped == 0)
        return items(partial) + QStringLiteral(" cleaned in part");
    return items(skipped) + QStringLiteral(" skipped and %1 cleaned in part").arg(partial);
}

QString Format::skippedNote(int skipped, int partial) {
    // Only of items left wholly alone can it be said that nothing changed.
    if (partial == 0)
        return skipped == 1 ? QStringLiteral("nothing was changed for it")
                            : QStringLiteral("nothing was changed for them");
    if (skipped == 0)
        return QStringLiteral("what could not be removed is still there");
    return QStringLiteral("each says what is still there");
}

// Trashed items are counted among the cleaned ones. With 3 trashed of 5 cleaned the text names the
// 3 and adds that the rest were deleted; with 5 of 5 the addition is left out.
QString Format::cleanedSummary(int trashedCount, double trashedBytes, int cleanedCount) {
    if (cleanedCount == 0)
        return QStringLiteral("Nothing was removed");
    if (trashedCount == 0)
        return QStringLiteral("Deleted permanently \u00b7 regenerated by their tools");
    QString summary = QStringLiteral("%1 (%2) moved to Trash, freed when you empty it")
                          .arg(itemCount(trashedCount), formatBytes(trashedBytes));
    if (trashedCount < cleanedCount)
        summary += QStringLiteral(" \u00b7 the rest deleted");
    return summary;
}

QStringList Format::sortOrders() {
    QStringList orders;
    for (FindingSort sort : allFindingSorts)
        orders.append(QString::fromLatin1(rawValue(sort)));
    return orders;
}

// An order that is not a known raw value gives an empty label.
QString Format::sortLabel(const QString& order) {
    const auto sort = findingSortFromRaw(order.toStdString());
    return sort ? QString::fromLatin1(label(*sort)) : QString();
}

// For bytes 250, 30, 20 and 200 in a width of 106, three gaps leave 100 to share over 500 bytes,
// giving 50, 6, 4 and 40. An empty segment still counts towards the gaps.
QVariantList Format::diskSegmentWidths(const QVariantList& bytes, double width) {
    constexpr double gap = 2;
    constexpr double minimum = 4;
    const auto n = static_cast<double>(bytes.size());
    double total = 0;
    for (const QVariant& b : bytes)
        total += std::max(0.0, b.toDouble());
    // Keeps the division below from being by zero when all segments are empty.
    total = std::max(total, 1.0);
    const double space = std::max(0.0, width - gap * (n - 1));
    QVariantList widths;
    for (const QVariant& b : bytes) {
        const double value = b.toDouble();
        widths.append(value >= 1 ? std::max(minimum, space * value / total) : 0.0);
    }
    return widths;
}

// The order of the checks matters: an unreadable category has no figure worth showing, and one
// without a total shows its known bytes whether or not a threshold is set. Only a dated category
// under a threshold gets the two-part form, matching bytes followed by the total.
QVariantMap Format::groupFigure(double totalBytes, double matchingBytes, double knownBytes,
                                bool unreadable, bool undated, bool filtered) {
    const auto figure = [](QString strong, QString rest = {}, bool quiet = false) {
        return QVariantMap{{"strong", strong}, {"rest", rest}, {"quiet", quiet}};
    };
    if (unreadable)
        return figure(QStringLiteral("unknown"), QStringLiteral(" · could not be read"));
    if (totalBytes <= 0)
        return figure(formatBytes(knownBytes), QStringLiteral(" · report only"));
    if (!filtered)
        return figure(formatBytes(totalBytes));
    if (undated)
        return figure(formatBytes(totalBytes) + QStringLiteral(" · no date"), {}, true);
    return figure(matchingBytes < 1 ? QStringLiteral("—") : formatBytes(matchingBytes),
                  QStringLiteral(" / ") + formatBytes(totalBytes));
}

// A category of `scale` bytes fills the whole width. With a scale of 100 and a width of 200, a
// total of 50 gives a bar of 100, and 10 matching bytes give an amber part of 100 × 10 / 50 = 20.
QVariantMap Format::groupBar(double totalBytes, double matchingBytes, double knownBytes,
                             double scale, double width, bool undated, bool filtered) {
    const bool reportOnly = totalBytes <= 0;
    const double base = std::max(0.0, (reportOnly ? knownBytes : totalBytes) /
                                          std::max(scale, 1.0) * std::max(width, 0.0));
    const double length = std::max(base, 4.0);
    double amber = 0;
    // The minimum of 4 is applied before the cap, so a small match stays visible yet never sticks
    // out of its bar.
    if (filtered && !undated && !reportOnly && matchingBytes >= 1)
        amber = std::min(length, std::max(4.0, base * matchingBytes / std::max(totalBytes, 1.0)));
    return {{"base", length}, {"amber", amber}, {"hatched", filtered && undated}};
}

} // namespace sorvane
