#pragma once

// The short texts of sizes, ages, counts and times every screen shows, for QML. The rules
// themselves live in the core (model/TextFormat.h) and are shared with the command line.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqml.h>

namespace sorvane {

class Texts : public QObject {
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
    // A category's figure in the overview's ranked list: {strong, rest, quiet}: `strong` is
    // set in semibold, `rest` follows it in the tertiary colour, and `quiet` makes all of it
    // tertiary and regular (an undated category under a threshold).
    Q_INVOKABLE static QVariantMap groupFigure(double totalBytes, double matchingBytes,
                                               double knownBytes, bool unreadable, bool undated,
                                               bool filtered);
};

} // namespace sorvane
