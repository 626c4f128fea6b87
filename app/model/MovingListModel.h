#pragma once

#include <QAbstractListModel>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace sorvane {

// A list model that reaches a new order of its rows in steps views can follow and
// animate: removals, moves and insertions instead of a reset.
class MovingListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Brings `rows` to `wanted` (both without repeats), signalling each step: rows that go
    // are removed a run at a time from the end, so the earlier rows keep their numbers;
    // then each position in turn keeps the row already there, takes one moved up from
    // further down, or a run of new ones.
    template <class Key> void moveRowsTo(std::vector<Key>& rows, const std::vector<Key>& wanted) {
        const std::unordered_set<Key> kept(wanted.begin(), wanted.end());
        const auto stays = [&](int row) { return kept.contains(rows[std::size_t(row)]); };
        for (int last = static_cast<int>(rows.size()) - 1; last >= 0; --last) {
            if (stays(last))
                continue;
            int first = last;
            while (first > 0 && !stays(first - 1))
                --first;
            beginRemoveRows({}, first, last);
            rows.erase(rows.begin() + first, rows.begin() + last + 1);
            endRemoveRows();
            last = first;
        }
        const std::unordered_set<Key> present(rows.begin(), rows.end());
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (i < rows.size() && rows[i] == wanted[i])
                continue;
            const int at = static_cast<int>(i);
            const auto found = std::find(rows.begin() + at, rows.end(), wanted[i]);
            if (found != rows.end()) {
                const int from = static_cast<int>(found - rows.begin());
                beginMoveRows({}, from, from, {}, at);
                std::rotate(rows.begin() + at, found, found + 1);
                endMoveRows();
            } else {
                // New rows come a run at a time, so a view makes them in one pass.
                std::size_t end = i + 1;
                while (end < wanted.size() && !present.contains(wanted[end]))
                    ++end;
                beginInsertRows({}, at, at + static_cast<int>(end - i) - 1);
                rows.insert(rows.begin() + at, wanted.begin() + static_cast<std::ptrdiff_t>(i),
                            wanted.begin() + static_cast<std::ptrdiff_t>(end));
                endInsertRows();
                i = end - 1;
            }
        }
    }
};

} // namespace sorvane
