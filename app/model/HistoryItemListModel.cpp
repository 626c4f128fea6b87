/*
 * Hands QML the items of one clean field by field and takes in new sets of them. setItems stores
 * the items and passes their keys to the keyed base, while data goes the other way, from a row to
 * a position in items_. The stored items and the keys handed over must therefore stay in the same
 * order.
 */
#include "HistoryItemListModel.h"

namespace sorvane {

namespace {

// The size is passed along because a string_view need not end in a null byte.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

QHash<int, QByteArray> HistoryItemListModel::roleNames() const {
    return {{KeyRole, "key"},
            {TitleRole, "title"},
            {MessageRole, "message"},
            {OutcomeRole, "outcome"},
            {FreedBytesRole, "freedBytes"},
            {TrashedBytesRole, "trashedBytes"},
            {HomePathRole, "homePath"},
            {InTrashRole, "inTrash"},
            {PuttingBackRole, "puttingBack"},
            {PutBackRole, "putBack"},
            {PutBackErrorRole, "putBackError"},
            {NotCheckedRole, "notChecked"}};
}

QVariant HistoryItemListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The row is not used as an index directly: positionOf gives the place in items_, and a
    // negative answer yields an empty value.
    const int position = positionOf(index.row());
    if (position < 0)
        return {};
    const Item& item = items_[static_cast<std::size_t>(position)];
    switch (role) {
    case KeyRole:
        return text(item.key);
    case Qt::DisplayRole:
    case TitleRole:
        return text(item.entry.title);
    case MessageRole:
        return text(item.entry.message);
    case OutcomeRole:
        return text(item.entry.outcome);
    case FreedBytesRole:
        return double(item.entry.freedBytes);
    case TrashedBytesRole:
        return double(item.entry.trashedBytes);
    case HomePathRole:
        return item.homePath;
    case InTrashRole:
        return item.inTrash;
    case PuttingBackRole:
        return item.puttingBack;
    case PutBackRole:
        return item.putBack;
    case PutBackErrorRole:
        return item.putBackError;
    case NotCheckedRole:
        return item.notChecked;
    default:
        return {};
    }
}

void HistoryItemListModel::setItems(std::vector<Item> items) {
    // Equal items leave early, so a reading that found nothing new sends no signals.
    if (items == items_)
        return;
    const int before = count();
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const Item& item : items)
        keys.push_back(item.key);
    // The keys are copied out before this move empties items. items_ must hold the new items
    // before setKeys runs, because a view told of a change may call data at once.
    items_ = std::move(items);
    setKeys(keys);
    // count() is the size of items_, so the old figure had to be taken before the move. Replacing
    // 3 items by 3 others emits nothing here.
    if (count() != before)
        Q_EMIT countChanged();
}

} // namespace sorvane
