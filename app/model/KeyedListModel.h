#pragma once

#include "MovingListModel.h"

#include <QList>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvane {

// A list model whose rows are known by a key. A refresh removes, moves and inserts rows to
// reach the new order and then reports the data of every row as changed, instead of
// resetting: views keep the delegates of the rows that stay and update only the figures
// that changed, which is what makes a new threshold cheap to draw.
class KeyedListModel : public MovingListModel {
    Q_OBJECT

public:
    using MovingListModel::MovingListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    // Brings the rows to `keys` (unique), signalling each step, then reports `changedRoles`
    // of every row as changed: every role when it is empty, none when it holds an empty list.
    void setKeys(const std::vector<std::string>& keys,
                 const std::optional<QList<int>>& changedRoles = std::nullopt);
    // The position in the latest keys of the row shown at `row`, or -1 while a refresh
    // passes through a row that is about to go.
    int positionOf(int row) const;
    // The key of the row shown at `row` (in range).
    const std::string& keyAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // The row that shows `key`, or -1.
    int rowOfKey(const std::string& key) const;

private:
    std::vector<std::string> rows_;               // the keys in the order the views know
    std::unordered_map<std::string, int> latest_; // key → position in the latest keys
};

} // namespace sorvane
