/*
 * Keeps two views of the same keys, the rows as views last heard of them and the positions in the
 * latest keys, so a row can be resolved at every step of a refresh.
 */
#include "KeyedListModel.h"

#include <algorithm>

namespace sorvane {

int KeyedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int KeyedListModel::positionOf(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return -1;
    const auto it = latest_.find(rows_[static_cast<std::size_t>(row)]);
    return it == latest_.end() ? -1 : it->second;
}

int KeyedListModel::rowOfKey(const std::string& key) const {
    const auto it = std::find(rows_.begin(), rows_.end(), key);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void KeyedListModel::setKeys(const std::vector<std::string>& keys,
                             const std::optional<QList<int>>& changedRoles) {
    // Filled before the rows move: views may read rows on each signal, and positionOf() must
    // answer from the new keys by then.
    latest_.clear();
    for (std::size_t i = 0; i < keys.size(); ++i)
        latest_.emplace(keys[i], static_cast<int>(i));
    moveRowsTo(rows_, keys);
    if (rows_.empty() || (changedRoles && changedRoles->isEmpty()))
        return;
    Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1),
                       changedRoles.value_or(QList<int>{}));
}

} // namespace sorvane
