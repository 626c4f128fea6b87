#pragma once

// The lengths of the app's bars, for QML: the disk bar's segments and a category's bar in
// the overview's ranked list. Every length is in the units of the `width` given.

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

namespace sorvane {

class Bars : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The byte counts of a volume's four disk-bar segments: in use by everything else,
    // cleanable but not matching, matching, free.
    Q_INVOKABLE static QVariantList diskSegmentBytes(double cleanable, double matching,
                                                     double volumeTotal, double volumeFree);
    // The widths of a disk bar's segments in a bar `width` wide with 2-unit gaps: each
    // its share of the space left by the gaps, but at least 4 for a segment of 1 byte or
    // more; 0 for an empty one.
    Q_INVOKABLE static QVariantList diskSegmentWidths(const QVariantList& bytes, double width);
    // A category's bar in a width of `width`: {base, amber, hatched}: the length of the bar,
    // of its amber part (0 for none) and whether it is hatched instead.
    Q_INVOKABLE static QVariantMap groupBar(double totalBytes, double matchingBytes,
                                            double knownBytes, double scale, double width,
                                            bool undated, bool filtered);
};

} // namespace sorvane
