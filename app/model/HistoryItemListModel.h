#pragma once

#include "KeyedListModel.h"

#include "clean/CleanHistory.h"

#include <QString>

#include <string>
#include <vector>

namespace sorvane {

// One clean's items on the History page, in the order they ended: what each was, how it
// went, and whether it can be put back from the Trash.
class HistoryItemListModel : public KeyedListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the item among all cleans' items
        TitleRole,
        MessageRole,
        OutcomeRole, // "cleaned", "partial", "skipped" or "cancelled"
        FreedBytesRole,
        TrashedBytesRole, // in the Trash still
        HomePathRole,     // the path with the home folder written "~"
        InTrashRole,      // in the Trash still, as its clean left it
        PuttingBackRole,
        PutBackRole,      // put back from this window
        PutBackErrorRole, // why the last try to put it back failed, or ""
        // Why its entry could not be checked in the Trash (then it is not counted freed and
        // can't be put back), or "".
        NotCheckedRole,
    };
    Q_ENUM(Role)

    struct Item {
        std::string key;
        HistoryEntry entry;
        QString homePath;
        bool inTrash = false;
        bool puttingBack = false;
        bool putBack = false;
        QString putBackError;
        QString notChecked;
        friend bool operator==(const Item&, const Item&) = default;
    };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(items_.size()); }
    const std::vector<Item>& items() const { return items_; }
    // Rows of the same keys stay and report what changed of them.
    void setItems(std::vector<Item> items);
    // Changes the item of `key` in place; false when no row has it.
    template <class Change> bool change(const std::string& key, Change&& change) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].key != key)
                continue;
            change(items_[i]);
            const int row = rowOfKey(key);
            if (row >= 0)
                Q_EMIT dataChanged(index(row), index(row));
            return true;
        }
        return false;
    }

Q_SIGNALS:
    void countChanged();

private:
    std::vector<Item> items_; // in the order of the latest keys
};

} // namespace sorvane
