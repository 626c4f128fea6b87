/*
 * Presents one category's findings, or all findings when the category id is empty, as three row
 * models plus counts, totals and selection commands. Nothing is filtered or stored here:
 * findings() picks the base list, and CleanerModel's cached functions derive the rest from it on
 * each call. The row models pull their rows through callbacks into the same functions. A change of
 * data is bracketed by beginRefresh() and endRefresh(), after which the signals tell QML to read
 * the properties again.
 */
#include "FindingLists.h"

#include "CleanerModel.h"

#include "model/FindingGroups.h"
#include "model/SidebarSection.h"

#include <algorithm>

namespace sorvane {

// The three models are children of this object, which keeps the captured `this` valid for as long
// as they live. Their sources return lists by value, so rows already shown do not depend on the
// cache being kept.
FindingLists::FindingLists(CleanerModel& model, QString categoryId, QObject* parent)
    : QObject(parent)
    , model_(model)
    , categoryId_(std::move(categoryId))
    , matching_(new FindingListModel(
          model.rowContext(), [this] { return matchingList(); }, this))
    , undated_(new FindingListModel(
          model.rowContext(), [this] { return model_.visibleFindings(findings()).undated; }, this))
    , rows_(new FindingListModel(
          model.rowContext(),
          [this] {
              const auto& visible = model_.visibleFindings(findings());
              // Undated findings follow the matching ones: with 3 matching and 2 undated, the
              // undated take rows 3 and 4.
              FindingList rows = visible.matching;
              rows.insert(rows.end(), visible.undated.begin(), visible.undated.end());
              return rows;
          },
          this)) {}

const FindingList& FindingLists::findings() const {
    if (categoryId_.isEmpty())
        return model_.allFindings();
    return model_.categoryFindings(categoryId_.toStdString());
}

// The reference points into the model's cache, so use it at once and do not store it.
const FindingList& FindingLists::matchingList() const {
    return model_.visibleFindings(findings()).matching;
}

// Empty for the list of all findings and before there is a report, so callers need a fallback for
// both.
std::optional<CategoryInfo> FindingLists::category() const {
    const auto& report = model_.scanSession()->report();
    if (categoryId_.isEmpty() || !report)
        return std::nullopt;
    return report->category(categoryId_.toStdString());
}

QString FindingLists::title() const {
    const auto info = category();
    return info ? QString::fromStdString(info->title) : QString();
}

QString FindingLists::explanation() const {
    const auto info = category();
    return info ? QString::fromStdString(info->explanation) : QString();
}

QString FindingLists::restoreHint() const {
    const auto info = category();
    return info && info->restoreHint ? QString::fromStdString(*info->restoreHint) : QString();
}

bool FindingLists::tracksActivity() const {
    const auto info = category();
    // Without a category the answer is true, so the list of all findings counts as having dates.
    return !info || info->hasActivityDates();
}

QString FindingLists::sectionTitle() const {
    if (categoryId_.isEmpty())
        return {};
    // Qualified because the member title() hides the free function.
    const std::string_view section = sorvane::title(sidebarKind(categoryId_.toStdString()));
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size()));
}

int FindingLists::findingCount() const {
    return static_cast<int>(findings().size());
}

int FindingLists::matchingCount() const {
    return static_cast<int>(matchingList().size());
}

int FindingLists::undatedCount() const {
    return static_cast<int>(model_.visibleFindings(findings()).undated.size());
}

// What the threshold leaves out of both lists: of 10 findings with 6 matching and 1 undated, 3 are
// hidden.
int FindingLists::hiddenCount() const {
    return findingCount() - matchingCount() - undatedCount();
}

int FindingLists::selectableMatchCount() const {
    return static_cast<int>(model_.selectableMatches(findings()).size());
}

int FindingLists::carefulMatchCount() const {
    return static_cast<int>(model_.carefulMatches(findings()).size());
}

// Counts among the matching findings only, so hidden and undated ones in git are not included.
int FindingLists::lockedInGitCount() const {
    const FindingList& list = matchingList();
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const Finding* f) { return f->isInGit(); }));
}

int FindingLists::selectedCount() const {
    return model_.selection()->countIn(findings());
}

int FindingLists::matchingSelectedCount() const {
    return model_.selection()->countIn(matchingList());
}

bool FindingLists::matchesSelected() const {
    const FindingList matches = model_.selectableMatches(findings());
    // Without the check for empty, no matches would read as all selected, since 0 equals 0.
    return !matches.empty() &&
           model_.selection()->countIn(matches) == static_cast<int>(matches.size());
}

double FindingLists::qmlMatchingBytes() const {
    // A double holds whole numbers exactly up to 2^53, far above common byte totals, and is QML's
    // own number type.
    return double(model_.matchingBytes(findings()));
}

double FindingLists::qmlTotalBytes() const {
    return double(model_.totalBytes(findings()));
}

double FindingLists::qmlSelectableMatchBytes() const {
    return double(model_.selectableMatchBytes(findings()));
}

double FindingLists::qmlSafeBytes() const {
    return double(model_.safeBytes(findings()));
}

// Picks from the matching findings only, while qmlSafeBytes() covers the whole list whatever the
// threshold.
void FindingLists::selectSafe() {
    FindingList safe;
    for (const Finding* f : matchingList())
        if (isSafePick(*f))
            safe.push_back(f);
    model_.selection()->select(safe);
}

void FindingLists::selectMatching() {
    // Hands over a copy, so the selection does not work on a list inside the model's cache.
    model_.selection()->select(FindingList(matchingList()));
}

void FindingLists::deselectMatching() {
    model_.selection()->deselect(FindingList(matchingList()));
}

// Narrower than selectMatching(): careful findings, those in use and those without an action are
// left out before the selection is asked.
void FindingLists::selectMatches() {
    model_.selection()->select(model_.selectableMatches(findings()));
}

void FindingLists::deselectMatches() {
    model_.selection()->deselect(model_.selectableMatches(findings()));
}

QVariantMap FindingLists::thresholdPreview(int days) const {
    const auto preview = model_.thresholdPreview(days, findings());
    return {{"count", preview.count}, {"bytes", double(preview.bytes)}};
}

void FindingLists::beginRefresh(bool sameFindings) {
    matching_->beginRefresh(sameFindings);
    undated_->beginRefresh(sameFindings);
    rows_->beginRefresh(sameFindings);
}

void FindingLists::endRefresh() {
    matching_->endRefresh();
    undated_->endRefresh();
    rows_->endRefresh();
    // Both signals wait until all three models are refreshed. The selection signal is needed too,
    // because matchingSelectedCount() and matchesSelected() depend on which findings match.
    Q_EMIT listsChanged();
    Q_EMIT selectionChanged();
}

// The same finding can be in matching_ or undated_ and also in rows_, so each model is told.
void FindingLists::selectionChangedFor(const std::vector<const Finding*>* changed) {
    matching_->selectionChanged(changed);
    undated_->selectionChanged(changed);
    rows_->selectionChanged(changed);
    Q_EMIT selectionChanged();
}

} // namespace sorvane
