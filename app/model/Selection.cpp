/*
 * Keeps the picked findings as a set of identities that carries over from one report to the next,
 * with a mask over the current report for quick lookups by position. Picks and removals go through
 * change(), while clear() empties the set and the mask at once; both raise version_ before they
 * signal. bytes() is worked out on demand from the mask and cached until version_ moves or
 * setReport() drops it. The findings handed out are pointers into the report, so they must not be
 * kept once it is replaced.
 */
#include "Selection.h"

#include <algorithm>
#include <functional>

namespace sorvane {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

Selection::Selection(QObject* parent)
    : QObject(parent) {}

void Selection::setReport(const ScanReport* report) {
    report_ = report;
    // These caches describe the old report's positions and storage. version_ does not move here,
    // so dropping bytes_ is what forces a new sum.
    positionById_.reset();
    index_.reset();
    bytes_.reset();
    const std::size_t size = report_ ? report_->findings.size() : 0;
    mask_.assign(size, 0);
    if (!ids_.empty())
        for (std::size_t i = 0; i < size; ++i)
            mask_[i] = ids_.contains(report_->findings[i].id());
    Q_EMIT bytesChanged();
}

std::optional<std::uint32_t> Selection::positionOf(const Finding& finding) const {
    if (!report_ || report_->findings.empty())
        return std::nullopt;
    const Finding* first = report_->findings.data();
    const Finding* end = first + report_->findings.size();
    // std::less gives a total order even for addresses outside the report.
    if (std::less<const Finding*>{}(&finding, first) || !std::less<const Finding*>{}(&finding, end))
        return std::nullopt;
    return static_cast<std::uint32_t>(&finding - first);
}

const Finding* Selection::inReport(const Finding& finding) const {
    if (positionOf(finding))
        return &finding;
    if (!report_)
        return nullptr;
    // Needed only for findings that are not elements of the report, such as copies, so the map is
    // built at the first such lookup and kept until the next setReport().
    if (!positionById_) {
        positionById_.emplace();
        for (std::uint32_t i = 0; i < report_->findings.size(); ++i)
            positionById_->emplace(report_->findings[i].id(), i);
    }
    auto it = positionById_->find(finding.id());
    return it == positionById_->end() ? nullptr : &report_->findings[it->second];
}

bool Selection::isSelected(const Finding& finding) const {
    if (const auto position = positionOf(finding))
        return mask_[*position] != 0;
    return ids_.contains(finding.id());
}

// The identity set decides what counts as a change: adding a selected finding or removing an
// unselected one is skipped, and without any change no signal is sent. Additions run first, so a
// finding in both lists ends up unselected. An identity the report lacks still enters or leaves
// the set, but touches neither the mask nor the signalled list.
void Selection::change(const FindingList& added, const FindingList& removed) {
    FindingList changedFindings;
    auto mark = [this, &changedFindings](const Finding* f, bool on) {
        if (const Finding* own = inReport(*f)) {
            mask_[static_cast<std::size_t>(own - report_->findings.data())] = on;
            changedFindings.push_back(own);
        }
    };
    bool any = false;
    for (const Finding* f : added)
        if (ids_.insert(f->id()).second) {
            any = true;
            mark(f, true);
        }
    for (const Finding* f : removed)
        if (ids_.erase(f->id()) > 0) {
            any = true;
            mark(f, false);
        }
    if (!any)
        return;
    ++version_;
    // The list is a local variable, so receivers can use the pointer only while the signal is
    // being delivered.
    Q_EMIT changedFor(&changedFindings);
    Q_EMIT changed();
    Q_EMIT bytesChanged();
}

void Selection::clear() {
    if (ids_.empty())
        return;
    ids_.clear();
    std::fill(mask_.begin(), mask_.end(), 0);
    ++version_;
    Q_EMIT changedFor(nullptr);
    Q_EMIT changed();
    Q_EMIT bytesChanged();
}

void Selection::toggle(const Finding& finding) {
    if (!finding.action.isActionable())
        return;
    if (isSelected(finding))
        change({}, {&finding});
    else
        change({&finding}, {});
}

void Selection::toggle(const QString& id) {
    Finding probe;
    const std::string raw = id.toStdString();
    // Splits at the first bar, so the path may contain bars itself: worktrees|/a|b gives the
    // category worktrees and the path /a|b.
    const auto bar = raw.find('|');
    if (bar == std::string::npos)
        return;
    probe.categoryID = raw.substr(0, bar);
    probe.path = raw.substr(bar + 1);
    // The probe holds only a category and a path, so the report's own finding is toggled, whose
    // action can be checked.
    if (const Finding* own = inReport(probe))
        toggle(*own);
}

void Selection::select(const FindingList& list) {
    FindingList added;
    for (const Finding* f : list)
        if (f->action.isActionable())
            added.push_back(f);
    change(added, {});
}

void Selection::deselect(const FindingList& list) {
    change({}, list);
}

int Selection::countIn(const FindingList& list) const {
    return static_cast<int>(std::count_if(list.begin(), list.end(),
                                          [this](const Finding* f) { return isSelected(*f); }));
}

FindingList Selection::findings() const {
    FindingList selected;
    if (!report_ || ids_.empty())
        return selected;
    for (std::size_t i = 0; i < mask_.size(); ++i)
        if (mask_[i])
            selected.push_back(&report_->findings[i]);
    return selected;
}

std::int64_t Selection::bytes() const {
    if (bytes_ && bytesVersion_ == version_)
        return *bytes_;
    ++bytesBuilds_;
    std::vector<std::uint32_t> positions;
    for (std::uint32_t i = 0; i < mask_.size(); ++i)
        if (mask_[i])
            positions.push_back(i);
    // Built once per report and reused for later selections. A position in the list implies that
    // report_ is set, because the mask is sized from it.
    if (!positions.empty() && !index_)
        index_.emplace(std::span<const Finding>(report_->findings));
    bytes_ = positions.empty() ? 0 : index_->total(positions);
    bytesVersion_ = version_;
    return *bytes_;
}

QStringList Selection::qmlIds() const {
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(ids_.size()));
    for (const std::string& id : ids_)
        ids.append(text(id));
    // The set has no defined order, so sorting keeps the list stable for QML.
    ids.sort();
    return ids;
}

} // namespace sorvane
