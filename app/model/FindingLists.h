#pragma once

#include "FindingListModel.h"

#include "model/CategoryGroup.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace sorvane {

class CleanerModel;

// What a category screen (or, for the identifier "", the overview) shows of one list of
// findings: the matching and undated rows, their figures, and the selection buttons'
// actions. Made and owned by the model, one per identifier.
class FindingLists : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString categoryId READ categoryId CONSTANT)
    // The category itself ("" and true for the whole report or an unknown category).
    Q_PROPERTY(QString title READ title NOTIFY listsChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY listsChanged)
    Q_PROPERTY(QString restoreHint READ restoreHint NOTIFY listsChanged)
    Q_PROPERTY(bool tracksActivity READ tracksActivity NOTIFY listsChanged)
    // The title of the sidebar section that holds it.
    Q_PROPERTY(QString sectionTitle READ sectionTitle CONSTANT)
    Q_PROPERTY(sorvane::FindingListModel* matching READ matching CONSTANT)
    Q_PROPERTY(sorvane::FindingListModel* undated READ undated CONSTANT)
    // The matching rows, then the undated ones: what a category screen lists.
    Q_PROPERTY(sorvane::FindingListModel* rows READ rows CONSTANT)
    Q_PROPERTY(int findingCount READ findingCount NOTIFY listsChanged)
    Q_PROPERTY(int matchingCount READ matchingCount NOTIFY listsChanged)
    Q_PROPERTY(int undatedCount READ undatedCount NOTIFY listsChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY listsChanged)
    Q_PROPERTY(double matchingBytes READ qmlMatchingBytes NOTIFY listsChanged)
    Q_PROPERTY(double totalBytes READ qmlTotalBytes NOTIFY listsChanged)
    Q_PROPERTY(int selectableMatchCount READ selectableMatchCount NOTIFY listsChanged)
    Q_PROPERTY(double selectableMatchBytes READ qmlSelectableMatchBytes NOTIFY listsChanged)
    Q_PROPERTY(int carefulMatchCount READ carefulMatchCount NOTIFY listsChanged)
    // What removing every selectable safe finding of the list would free.
    Q_PROPERTY(double safeBytes READ qmlSafeBytes NOTIFY listsChanged)
    Q_PROPERTY(int lockedInGitCount READ lockedInGitCount NOTIFY listsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int matchingSelectedCount READ matchingSelectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool matchesSelected READ matchesSelected NOTIFY selectionChanged)

public:
    FindingLists(CleanerModel& model, QString categoryId, QObject* parent = nullptr);

    const QString& categoryId() const { return categoryId_; }
    FindingListModel* matching() const { return matching_; }
    FindingListModel* undated() const { return undated_; }
    FindingListModel* rows() const { return rows_; }

    // The whole list: the category's findings, or the report's for "".
    const FindingList& findings() const;

    QString title() const;
    QString explanation() const;
    QString restoreHint() const;
    bool tracksActivity() const;
    QString sectionTitle() const;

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
    void beginRefresh(bool sameFindings);
    void endRefresh();
    void selectionChangedFor(const std::vector<const Finding*>* changed);

Q_SIGNALS:
    void listsChanged();
    void selectionChanged();

private:
    double qmlMatchingBytes() const;
    double qmlTotalBytes() const;
    double qmlSelectableMatchBytes() const;
    double qmlSafeBytes() const;
    const FindingList& matchingList() const;
    std::optional<CategoryInfo> category() const;

    CleanerModel& model_;
    QString categoryId_;
    FindingListModel* matching_;
    FindingListModel* undated_;
    FindingListModel* rows_;
};

} // namespace sorvane
