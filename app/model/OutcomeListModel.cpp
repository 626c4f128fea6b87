/*
 * Answers a list view's questions about how each item of a clean ended. setOutcomes() copies the
 * outcomes that pass the filter fixed at construction and resets the model; from then on
 * rowCount() and data() read only that copy. Texts that depend on several fields, such as the
 * message and the three fix roles, are worked out on every data() call, so nothing derived is
 * stored that could go stale.
 */
#include "OutcomeListModel.h"

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

OutcomeListModel::OutcomeListModel(bool skippedOnly, QObject* parent)
    : QAbstractListModel(parent)
    , skippedOnly_(skippedOnly) {}

int OutcomeListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> OutcomeListModel::roleNames() const {
    return {{IdRole, "id"},
            {TitleRole, "title"},
            {PathRole, "path"},
            {CategoryIdRole, "categoryId"},
            {RiskRole, "risk"},
            {AllocatedBytesRole, "allocatedBytes"},
            {ExclusiveBytesRole, "exclusiveBytes"},
            {KindLabelRole, "kindLabel"},
            {SucceededRole, "succeeded"},
            {PartialRole, "partial"},
            {FreedBytesRole, "freedBytes"},
            {MessageRole, "message"},
            {TrashedRole, "trashed"},
            {FixKindRole, "fixKind"},
            {FixTargetRole, "fixTarget"},
            {FixNameRole, "fixName"}};
}

QVariant OutcomeListModel::data(const QModelIndex& index, int role) const {
    // Turns away an index of another model, one out of range or one with a parent, so the
    // unchecked access to rows_ below stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CleanupOutcome& outcome = rows_[static_cast<std::size_t>(index.row())];
    const Finding& f = outcome.finding;
    // The fix is optional and holds one alternative at a time, so at most one of open, reveal and
    // show is set, and none without a fix. The fix roles below rely on this.
    const auto* open =
        outcome.fix ? std::get_if<CleanupFix::OpenApplication>(&outcome.fix->value) : nullptr;
    const auto* reveal =
        outcome.fix ? std::get_if<CleanupFix::RevealInFinder>(&outcome.fix->value) : nullptr;
    const auto* show =
        outcome.fix ? std::get_if<CleanupFix::ShowProcess>(&outcome.fix->value) : nullptr;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return text(f.title);
    case IdRole:
        return text(f.id());
    case PathRole:
        return text(f.path);
    case CategoryIdRole:
        return text(f.categoryID);
    case RiskRole:
        return text(label(f.risk));
    case AllocatedBytesRole:
        return double(f.allocatedBytes);
    case ExclusiveBytesRole:
        return double(f.exclusiveBytes);
    case KindLabelRole:
        return text(f.kindLabel().value_or(std::string()));
    case SucceededRole:
        return outcome.succeeded;
    case PartialRole:
        return outcome.partial;
    case FreedBytesRole:
        return double(outcome.freedBytes);
    case MessageRole:
        // Stop came before the item was done: the cleaner's word for it says nothing of
        // what to do, unlike every other reason an item is skipped.
        if (!outcome.succeeded && !outcome.partial && !outcome.fix &&
            outcome.message == "cancelled")
            return QStringLiteral("Stopped before it was cleaned. Select it again and clean when "
                                  "you\u2019re ready.");
        return text(outcome.message);
    case TrashedRole:
        // Both parts are needed: an item meant for the Trash that did not succeed reads false.
        return outcome.succeeded && f.action.kind == CleanupAction::Case::moveToTrash;
    case FixKindRole:
        return open     ? QStringLiteral("openApplication")
               : reveal ? QStringLiteral("revealInFinder")
               : show   ? QStringLiteral("showProcess")
                        : QString();
    case FixTargetRole:
        // Tests the pointers in the same order as FixKindRole, so kind and target agree. The
        // process id becomes decimal text, 412 giving "412", which keeps the role a string for
        // each kind.
        return open     ? text(open->bundleIdentifier)
               : reveal ? text(reveal->path)
               : show   ? QString::number(show->process.pid)
                        : QString();
    case FixNameRole:
        return open ? text(open->name) : show ? text(show->process.program) : QString();
    default:
        return {};
    }
}

// The filter looks at succeeded alone: of five outcomes with three succeeded, a skippedOnly_ model
// keeps the other two, in the order given. countChanged() follows the end of the reset, so a
// handler reads the new count, and it is sent even when the number is the same.
void OutcomeListModel::setOutcomes(const std::vector<CleanupOutcome>& outcomes) {
    beginResetModel();
    rows_.clear();
    for (const CleanupOutcome& outcome : outcomes)
        if (!skippedOnly_ || !outcome.succeeded)
            rows_.push_back(outcome);
    endResetModel();
    Q_EMIT countChanged();
}

} // namespace sorvane
