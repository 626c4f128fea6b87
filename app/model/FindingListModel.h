#pragma once

#include "MovingListModel.h"

#include "model/CategoryGroup.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvane {

class CleanSession;
class Preferences;
class Selection;

// What a row shows besides its finding, and where it reads it. Each part must outlive
// the list models that read it.
struct FindingRowContext {
    const Preferences* preferences = nullptr; // the threshold, for `undated`
    const Selection* selection = nullptr;     // `selected` and the accessibility label
    const CleanSession* clean = nullptr;      // the clean `status`
    std::string home;                         // paths written with "~"
};

// One list of findings for QML: a category's matching or undated list, or the clean items.
// The rows are asked for on first use after each refresh, so lists nobody shows cost
// nothing. Rows that have been shown move to their new places when a threshold or a sort
// order changes, so views can animate them.
class FindingListModel : public MovingListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        CategoryIdRole,
        TitleRole,
        PathRole,
        KindRole,
        KindLabelRole,
        AllocatedBytesRole,
        ExclusiveBytesRole,
        LastActivityRole, // a QDateTime, or nothing without a date
        RiskRole,
        ActionRole,
        ActionSummaryRole,
        NotesRole,
        SelectableRole,
        SelectedRole,
        UnreadableRole,
        InGitRole,
        StatusRole, // the clean status, "" outside a clean
        // What the row and its details panel show (FindingDetails.h).
        ReasonRole,          // a report-only action's reason, else ""
        HomePathRole,        // the path with the home folder written "~"
        RealPathRole,        // the path begins with "/" (snapshots have pseudo paths)
        ContextRole,         // the activity context as a map, or nothing
        AccessibleLabelRole, // changes with the selection
        FreesTextRole,
        RowNotesRole,
        NoticeRole,
        CleanSummaryRole,
        CleanDetailRole,
        HeadlineRole,
        HeadlineSourceRole,
        FootnoteRole,
        // Listed apart for want of a date: a threshold is set and the finding has none.
        UndatedRole,
    };
    Q_ENUM(Role)

    using Source = std::function<FindingList()>;

    FindingListModel(FindingRowContext context, Source source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    const FindingList& rows() const;

    // Lists longer than this reset instead of moving their rows one by one.
    static constexpr std::size_t maxMovedRows = 1000;

    // Around a change of what the source gives. With `sameFindings` (the report stays; a
    // threshold or a sort order changed) rows already built move to their new places and
    // then report their data as changed; otherwise, and for long lists, views see one reset.
    void beginRefresh(bool sameFindings = false);
    void endRefresh();
    // The selection of these findings changed (all of them when `changed` is null).
    void selectionChanged(const std::vector<const Finding*>* changed);
    // The clean status of the finding with this identity changed (every row when empty).
    void statusChanged(const std::string& id);

Q_SIGNALS:
    void countChanged();

private:
    void notifyRows(std::vector<int> rows, const QList<int>& roles);

    FindingRowContext context_;
    Source source_;
    mutable std::optional<FindingList> rows_;
    mutable std::unordered_map<const Finding*, int> rowOf_; // built on first need
    bool moving_ = false;                                   // within a refresh that moves rows
};

} // namespace sorvane
