/*
 * Treats a comma-joined string as a set of titles: each change decodes it, edits the list and
 * returns a new string.
 */
#include "ExpandedSections.h"

namespace sorvane::expanded {

QStringList decode(const QString& raw) {
    QStringList titles = raw.split(u',', Qt::SkipEmptyParts);
    titles.sort();
    titles.removeDuplicates();
    return titles;
}

bool contains(const QString& raw, const QString& title) {
    return decode(raw).contains(title);
}

QString set(const QString& raw, const QString& title, bool expanded) {
    QStringList titles = decode(raw);
    if (expanded)
        titles.append(title);
    else
        titles.removeAll(title);
    // Appending can repeat a title: adding "a" to "b,,a" gives a, b, a, stored as "a,b".
    titles.sort();
    titles.removeDuplicates();
    return titles.join(u',');
}

QString toggle(const QString& raw, const QString& title) {
    return set(raw, title, !contains(raw, title));
}

} // namespace sorvane::expanded
