#pragma once

#include "model/CategoryGroup.h"
#include "model/Findings.h"
#include "model/ScanReport.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorvane {

// The findings the user picked, by identity, over the current report: a mask by report
// position mirrors the identities for the findings the report holds, and what they would
// free together is cached until either changes. Only actionable findings are selected.
class Selection : public QObject {
    Q_OBJECT
    // The selected identities, sorted.
    Q_PROPERTY(QStringList ids READ qmlIds NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(double bytes READ qmlBytes NOTIFY bytesChanged)

public:
    explicit Selection(QObject* parent = nullptr);

    // Follows a new report (null for none), which must outlive its use here: the
    // identities stay, and the findings of the report that carry one of them are selected.
    void setReport(const ScanReport* report);

    const std::unordered_set<std::string>& ids() const { return ids_; }
    int count() const { return static_cast<int>(ids_.size()); }
    bool isSelected(const Finding& finding) const;
    // Findings of the report, or with the identity of one.
    void toggle(const Finding& finding);
    void select(const FindingList& list);
    void deselect(const FindingList& list);
    void clear();
    // The same by identity, for QML; an unknown identity is ignored.
    Q_INVOKABLE void toggle(const QString& id);

    // How many findings of `list` are selected.
    int countIn(const FindingList& list) const;
    // The selected findings of the report, in report order.
    FindingList findings() const;
    // What removing the selected findings of the report would free, shared storage once.
    std::int64_t bytes() const;
    // How often bytes() was computed rather than read from its cache.
    int bytesBuilds() const { return bytesBuilds_; }

Q_SIGNALS:
    // The selection of these findings of the report changed (of any finding when null);
    // comes before changed().
    void changedFor(const FindingList* findings);
    void changed();
    void bytesChanged();

private:
    QStringList qmlIds() const;
    double qmlBytes() const { return double(bytes()); }

    std::optional<std::uint32_t> positionOf(const Finding& finding) const;
    // The report's finding with the same identity, or null.
    const Finding* inReport(const Finding& finding) const;
    void change(const FindingList& added, const FindingList& removed);

    const ScanReport* report_ = nullptr;
    std::unordered_set<std::string> ids_;
    std::vector<char> mask_; // by position in the report, mirrors `ids_`
    std::uint64_t version_ = 0;
    mutable std::optional<std::unordered_map<std::string, std::uint32_t>> positionById_;
    mutable std::optional<ExclusiveBytesIndex> index_;
    mutable std::optional<std::int64_t> bytes_; // for `version_` and the report
    mutable std::uint64_t bytesVersion_ = 0;
    mutable int bytesBuilds_ = 0;
};

} // namespace sorvane
