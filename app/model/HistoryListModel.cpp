/*
 * Lists the cleans for QML and keeps an item model for each, found by the clean's id. setCleans
 * fills the item models first, swaps in the rows, tells the keyed base, and lastly drops the item
 * models whose clean is gone. data reads plain figures from the row and asks itemsOf for what
 * depends on the items.
 */
#include "HistoryListModel.h"

#include <set>

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    return {{CleanIdRole, "cleanId"},
            {DateTextRole, "dateText"},
            {ProgramTextRole, "programText"},
            {FreedBytesRole, "freedBytes"},
            {TrashedBytesRole, "trashedBytes"},
            {ItemCountRole, "itemCount"},
            {ItemsRole, "items"}};
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int position = positionOf(index.row());
    if (position < 0)
        return {};
    const Row& row = cleans_[static_cast<std::size_t>(position)];
    switch (role) {
    case CleanIdRole:
        return text(row.id);
    case Qt::DisplayRole:
    case DateTextRole:
        return row.dateText;
    case ProgramTextRole:
        return row.programText;
    case FreedBytesRole:
        // QML numbers are doubles, so the 64-bit figure is converted; whole numbers stay exact up
        // to 2^53.
        return double(row.freedBytes);
    case TrashedBytesRole:
        return double(row.trashedBytes);
    case ItemCountRole:
        return itemsOf(row.id) ? itemsOf(row.id)->count() : 0;
    case ItemsRole:
        return QVariant::fromValue(itemsOf(row.id));
    default:
        return {};
    }
}

// Uses find rather than operator[], so an unknown id gives null and leaves no empty entry in the
// map.
HistoryItemListModel* HistoryListModel::itemsOf(const std::string& cleanID) const {
    const auto found = items_.find(cleanID);
    return found == items_.end() ? nullptr : found->second;
}

void HistoryListModel::setCleans(std::vector<Clean> cleans) {
    const int before = count();
    std::vector<std::string> keys;
    std::vector<Row> rows;
    std::set<std::string> shown;
    for (Clean& clean : cleans) {
        keys.push_back(clean.id);
        shown.insert(clean.id);
        // A program other than "app" is shown as the command line.
        rows.push_back(
            {clean.id, clean.dateText,
             clean.program == "app" ? QStringLiteral("App") : QStringLiteral("Command line"),
             clean.freedBytes, clean.trashedBytes});
        // A reference into the map: an id seen for the first time gets a null entry, which is then
        // replaced by a new model with this one as its parent. A known id keeps its model, and so
        // the pointer QML may already hold.
        HistoryItemListModel*& items = items_[clean.id];
        if (!items)
            items = new HistoryItemListModel(this);
        items->setItems(std::move(clean.items));
    }
    // Swapped in before setKeys, so that a view asking for data during the change finds the new
    // rows.
    cleans_ = std::move(rows);
    // A row's item model stays the same object: its own rows report what changed there.
    setKeys(keys, QList<int>{DateTextRole, ProgramTextRole, FreedBytesRole, TrashedBytesRole,
                             ItemCountRole});
    // A clean's items go with its row, once the views have let go of the row.
    for (auto it = items_.begin(); it != items_.end();) {
        if (shown.contains(it->first)) {
            ++it;
            continue;
        }
        // deleteLater waits for the event loop, so code still using the pointer during this call
        // does not meet a deleted object. erase then returns the next entry, which keeps the
        // loop's iterator valid.
        it->second->deleteLater();
        it = items_.erase(it);
    }
    if (count() != before)
        Q_EMIT countChanged();
}

} // namespace sorvane
