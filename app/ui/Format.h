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
    // "1 item", "3 items".
    Q_INVOKABLE static QString itemCount(int count);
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
};

} // namespace sorvane
