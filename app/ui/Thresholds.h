#pragma once

// The age thresholds the controls offer and their texts, for QML: the presets, the custom
// popover's quick picks and what a typed day count means. `days` is a whole number, or
// null/undefined for any age.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace sorvane {

class Thresholds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "Any age", "2 weeks", "45 days".
    Q_INVOKABLE static QString label(const QVariant& days);
    // The age presets of the threshold controls, and the custom popover's quick picks.
    Q_INVOKABLE static QVariantList presets();
    Q_INVOKABLE static QVariantList quickPicks();
    // A custom day count: set, and none of the presets.
    Q_INVOKABLE static bool isCustom(const QVariant& days);
    // What the custom-days field's text means: a whole number clamped to 1…999, or
    // `fallback` when it is not one.
    Q_INVOKABLE static int customDays(const QString& text, int fallback);

    // The threshold controls' texts for `days`: the custom segment's title ("45 days" or
    // "Custom…"), the filter chip's label ("Any age", "Unused 3 months+") and its
    // accessibility label ("Unused for 3 months or more, filter"), and the custom popover's
    // preview line.
    Q_INVOKABLE static QString customSegmentTitle(const QVariant& days);
    Q_INVOKABLE static QString filterChipText(const QVariant& days);
    Q_INVOKABLE static QString filterChipAccessibleName(const QVariant& days);
    Q_INVOKABLE static QString matchesText(int count, double bytes, bool acrossAllCategories);
};

} // namespace sorvane
