#pragma once

// The sidebar's expanded sections, stored as their titles sorted ascending and joined
// with ",". Empty pieces are ignored, so a value written by hand still reads.

#include <QString>
#include <QStringList>

namespace sorvane::expanded {

// The titles in `raw`, without empty pieces or repeats, sorted.
QStringList decode(const QString& raw);
bool contains(const QString& raw, const QString& title);
// `raw` with `title` added or removed, in the stored form.
QString set(const QString& raw, const QString& title, bool expanded);
QString toggle(const QString& raw, const QString& title);

} // namespace sorvane::expanded
