#pragma once

// What a finding's row and its details panel say: the notice and notes under the title,
// the "frees" line, the accessibility label, the last-activity headline, the activity
// context as QML reads it and the two "On clean" lines. The views only lay these out.

#include "model/Finding.h"
#include "platform/Date.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <string>
#include <string_view>

namespace sorvane::details {

// `path` with the home folder written "~" ("~/src/app"); any other path as it is.
QString homePath(std::string_view path, std::string_view home);
// A real path begins with "/"; snapshots carry a pseudo path.
bool isRealPath(std::string_view path);
// The text with its first character in upper case ("yesterday" gives "Yesterday").
QString capitalized(const QString& text);

// The notice under the title: the git notice for a finding in git, else "Not removable
// here: " and the reason of a report-only action with one, else the programs that used it
// when scanned, else "".
QString notice(const Finding& f);
// The notes shown in the row: a project artifact's first note (its rule's regeneration
// hint) is left out.
QStringList rowNotes(const Finding& f);
// "frees 1.20 GB" when a readable finding frees less than nine tenths of its size.
QString freesText(const Finding& f);
// The row's accessibility label: title, kind, risk, age, size and selection.
QString accessibleLabel(const Finding& f, bool selected, Date now);

// The headline of the details: the capitalised long age of the last activity or
// "Unknown", and what the date came from (" · from last commit", " · from the newest file
// inside", or "").
QString headline(const Finding& f, Date now);
QString headlineSource(const Finding& f);
// Under the signals table; "" without a context.
QString footnote(const Finding& f);

// The two "On clean" lines: what cleaning does, and what happens afterwards.
QString cleanSummary(const Finding& f);
QString cleanDetail(const Finding& f);

// The activity context for QML, or a null QVariant without one. Keys: source (raw value),
// sourceLabel, repositoryPath, repositoryHomePath, branch, lastCommitDate,
// lastCommitSubject, lastCommitAge, lastCommitDetail, finderMetadataDate,
// finderMetadataAge (dates are QDateTime or null, texts "" when absent) and signals:
// [{source, label, title, date, age, detail, isWinner}] in the context's signal order.
QVariant contextMap(const Finding& f, std::string_view home, Date now);

} // namespace sorvane::details
