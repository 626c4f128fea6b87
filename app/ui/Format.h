#pragma once

// The short texts every screen shows — sizes, ages, thresholds, category tokens,
// relative times — for QML. The rules themselves live in the core (model/TextFormat.h)
// and are shared with the command line.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace sorvane {

class Format : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // 64-bit byte counts reach QML as doubles.
    Q_INVOKABLE static QString formatBytes(double bytes);
    Q_INVOKABLE static QString formatBytesShort(double bytes);
    // [number, unit] of formatBytes: ["4.20", "GB"].
    Q_INVOKABLE static QStringList splitBytes(double bytes);
    // `days` is a whole number, or null/undefined for any age.
    Q_INVOKABLE static QString thresholdLabel(const QVariant& days);
    Q_INVOKABLE static QString shortAge(const QDateTime& date);
    Q_INVOKABLE static QString longAge(const QDateTime& date);
    Q_INVOKABLE static int ageBucket(const QDateTime& date);
    Q_INVOKABLE static QString categoryToken(const QString& categoryId);
    // "just now", "5 minutes ago", "3 hours ago", "yesterday", "4 days ago", …
    Q_INVOKABLE static QString relativeTime(const QDateTime& date);
    static QString relativeTime(const QDateTime& date, const QDateTime& now);
    // "Scanned 3 hours ago · nothing is cleaned until you choose".
    Q_INVOKABLE static QString scannedNote(const QDateTime& scannedAt);
    static QString scannedNote(const QDateTime& scannedAt, const QDateTime& now);
    // "1 item", "3 items".
    Q_INVOKABLE static QString itemCount(int count);
    // The count with the word that goes with it: "1 category", "3 categories".
    Q_INVOKABLE static QString counted(int count, const QString& one, const QString& many);
    // The byte counts of a volume's four disk-bar segments: in use by everything else,
    // cleanable but not matching, matching, free.
    Q_INVOKABLE static QVariantList diskSegmentBytes(double cleanable, double matching,
                                                     double volumeTotal, double volumeFree);
    // The age presets of the threshold controls, and the custom popover's quick picks.
    Q_INVOKABLE static QVariantList agePresets();
    Q_INVOKABLE static QVariantList quickPicks();
    // A custom day count: set, and none of the presets.
    Q_INVOKABLE static bool isCustomDays(const QVariant& days);
    // What the custom-days field's text means: a whole number clamped to 1…999, or
    // `fallback` when it is not one.
    Q_INVOKABLE static int customDays(const QString& text, int fallback);

    // The threshold controls' texts for `days` (null/undefined for any age): the custom
    // segment's title ("45 days" or "Custom…"), the filter chip's label ("Any age",
    // "Unused 3 months+") and its accessibility label ("Unused for 3 months or more,
    // filter"), and the custom popover's preview line.
    Q_INVOKABLE static QString customSegmentTitle(const QVariant& days);
    Q_INVOKABLE static QString filterChipText(const QVariant& days);
    Q_INVOKABLE static QString filterChipAccessibleName(const QVariant& days);
    Q_INVOKABLE static QString matchesText(int count, double bytes, bool acrossAllCategories);

    // The sort orders by raw value ("size", "oldest") and their labels.
    Q_INVOKABLE static QStringList sortOrders();
    Q_INVOKABLE static QString sortLabel(const QString& order);

    // The widths of a disk bar's segments in a bar `width` wide with 2-unit gaps: each
    // its share of the space left by the gaps, but at least 4 for a segment of 1 byte or
    // more; 0 for an empty one.
    // A category's figure in the overview's ranked list: {strong, rest, quiet}: `strong` is
    // set in semibold, `rest` follows it in the tertiary colour, and `quiet` makes all of it
    // tertiary and regular (an undated category under a threshold).
    Q_INVOKABLE static QVariantMap groupFigure(double totalBytes, double matchingBytes,
                                               double knownBytes, bool unreadable, bool undated,
                                               bool filtered);
    // Its bar in a width of `width`: {base, amber, hatched}: the length of the bar, of its
    // amber part (0 for none) and whether it is hatched instead.
    Q_INVOKABLE static QVariantMap groupBar(double totalBytes, double matchingBytes,
                                            double knownBytes, double scale, double width,
                                            bool undated, bool filtered);
    Q_INVOKABLE static QVariantList diskSegmentWidths(const QVariantList& bytes, double width);

    // The clean sheet's texts.
    // A review row's note: none for a safe item, else its first note that says more than
    // how the item comes back ("Reinstall…", "Rebuilt…").
    Q_INVOKABLE static QString confirmNote(const QString& risk, const QStringList& notes);
    // The careful group's acknowledgement, for a group of `count` items.
    Q_INVOKABLE static QString acknowledgement(int count);
    // "DONE · 2 OF 3 CLEANED", or "STOPPED · …".
    // "DONE · 2 OF 3 CLEANED", with " · 1 IN PART" when part of an item stayed.
    Q_INVOKABLE static QString doneOverline(bool stopped, int cleaned, int total, int partial = 0);
    // The review's subtitle, with the figures in `strong` and bold: "Frees about 10 MB now ·
    // 40 MB more once the Trash is emptied. Review what happens to each one."
    Q_INVOKABLE static QString reviewSubtitle(double plannedBytes, double trashedBytes,
                                              const QString& strong);
    // Why the freed figure is below the deleted items' estimate, when it is by over 1 GB.
    Q_INVOKABLE static QString estimateNote(double deletedBytes, double freedBytes);
    // The heading of the items a clean did not wholly clean, and what it adds about them.
    Q_INVOKABLE static QString skippedHeading(int skipped, int partial = 0);
    Q_INVOKABLE static QString skippedNote(int skipped, int partial = 0);
    // Where the cleaned items went.
    Q_INVOKABLE static QString cleanedSummary(int trashedCount, double trashedBytes,
                                              int cleanedCount);
};

} // namespace sorvane
