#pragma once

#include "CategoryGroup.h"
#include "FindingListModel.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace sorvane {

class CleanerModel;

// What a category screen (or, for the identifier "", the overview) shows of one list of
// findings: the matching and undated rows, their figures, and the selection buttons'
// actions. Made and owned by the model, one per identifier.
class FindingLists : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString categoryId READ categoryId CONSTANT)
    Q_PROPERTY(sorvane::FindingListModel* matching READ matching CONSTANT)
    Q_PROPERTY(sorvane::FindingListModel* undated READ undated CONSTANT)
    Q_PROPERTY(int findingCount READ findingCount NOTIFY listsChanged)
    Q_PROPERTY(int matchingCount READ matchingCount NOTIFY listsChanged)
    Q_PROPERTY(int undatedCount READ undatedCount NOTIFY listsChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY listsChanged)
    Q_PROPERTY(double matchingBytes READ qmlMatchingBytes NOTIFY listsChanged)
    Q_PROPERTY(double totalBytes READ qmlTotalBytes NOTIFY listsChanged)
    Q_PROPERTY(int selectableMatchCount READ selectableMatchCount NOTIFY listsChanged)
    Q_PROPERTY(double selectableMatchBytes READ qmlSelectableMatchBytes NOTIFY listsChanged)
    Q_PROPERTY(int carefulMatchCount READ carefulMatchCount NOTIFY listsChanged)
    Q_PROPERTY(int lockedInGitCount READ lockedInGitCount NOTIFY listsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int matchingSelectedCount READ matchingSelectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool matchesSelected READ matchesSelected NOTIFY selectionChanged)

public:
    FindingLists(CleanerModel& model, QString categoryId, QObject* parent = nullptr);

    const QString& categoryId() const { return categoryId_; }
    FindingListModel* matching() const { return matching_; }
    FindingListModel* undated() const { return undated_; }

    // The whole list: the category's findings, or the report's for "".
    const FindingList& findings() const;

    int findingCount() const;
    int matchingCount() const;
    int undatedCount() const;
    // Findings the threshold hides because they were used more recently.
    int hiddenCount() const;
    int selectableMatchCount() const;
    int carefulMatchCount() const;
    // Matching findings that git tracks.
    int lockedInGitCount() const;
    int selectedCount() const;
    int matchingSelectedCount() const;
    // Every selectable match is selected (and there is one).
    bool matchesSelected() const;

    // "Select safe", "Select all" and "Deselect" act on the matching rows.
    Q_INVOKABLE void selectSafe();
    Q_INVOKABLE void selectMatching();
    Q_INVOKABLE void deselectMatching();
    // The banner's buttons act on the selectable safe and review matches.
    Q_INVOKABLE void selectMatches();
    Q_INVOKABLE void deselectMatches();
    // {count, bytes} that a threshold of `days` would give this list.
    Q_INVOKABLE QVariantMap thresholdPreview(int days) const;

    // Called by the model.
    void beginRefresh();
    void endRefresh();
    void selectionChangedFor(const std::vector<const Finding*>* changed);

Q_SIGNALS:
    void listsChanged();
    void selectionChanged();

private:
    double qmlMatchingBytes() const;
    double qmlTotalBytes() const;
    double qmlSelectableMatchBytes() const;
    const FindingList& matchingList() const;

    CleanerModel& model_;
    QString categoryId_;
    FindingListModel* matching_;
    FindingListModel* undated_;
};

} // namespace sorvane
