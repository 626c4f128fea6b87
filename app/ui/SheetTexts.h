#pragma once

// The clean sheet's texts, for QML: the review's rows and subtitle, the careful group's
// acknowledgement, and what the done view says about the clean.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

namespace sorvane {

class SheetTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A review row's note: none for a safe item, else its first note that says more than
    // how the item comes back ("Reinstall…", "Rebuilt…").
    Q_INVOKABLE static QString confirmNote(const QString& risk, const QStringList& notes);
    // The careful group's acknowledgement, for a group of `count` items.
    Q_INVOKABLE static QString acknowledgement(int count);
    // "DONE · 2 OF 3 CLEANED", or "STOPPED · …", with " · 1 IN PART" when part of an item
    // stayed.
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
