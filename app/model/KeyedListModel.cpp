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
    latest_.clear();
    for (std::size_t i = 0; i < keys.size(); ++i)
        latest_.emplace(keys[i], static_cast<int>(i));
    const auto stays = [this](const std::string& key) { return latest_.contains(key); };

    // Rows that go, a run at a time from the end so the earlier rows keep their numbers.
    for (int last = static_cast<int>(rows_.size()) - 1; last >= 0; --last) {
        if (stays(rows_[static_cast<std::size_t>(last)]))
            continue;
        int first = last;
        while (first > 0 && !stays(rows_[static_cast<std::size_t>(first) - 1]))
            --first;
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first;
    }
    // Then each position in turn: the row already there, one moved up from further down,
    // or a new one.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i < rows_.size() && rows_[i] == keys[i])
            continue;
        const int at = static_cast<int>(i);
        const auto found = std::find(rows_.begin() + at, rows_.end(), keys[i]);
        if (found != rows_.end()) {
            const int from = static_cast<int>(found - rows_.begin());
            beginMoveRows({}, from, from, {}, at);
            std::rotate(rows_.begin() + at, found, found + 1);
            endMoveRows();
        } else {
            beginInsertRows({}, at, at);
            rows_.insert(rows_.begin() + at, keys[i]);
            endInsertRows();
        }
    }
    if (rows_.empty() || (changedRoles && changedRoles->isEmpty()))
        return;
    Q_EMIT dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1),
                       changedRoles.value_or(QList<int>{}));
}

} // namespace sorvane
