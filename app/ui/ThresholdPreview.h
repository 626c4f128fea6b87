#pragma once

// What an age threshold of `days` would match in `lists`: how many findings and what they
// would free. It follows the lists as they change (a new report), so that bindings to it
// stay right without reading anything else.

#include "FindingLists.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>

#include <optional>

namespace sorvane {

class ThresholdPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::FindingLists* lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged)
    // 0 without lists.
    Q_PROPERTY(int count READ count NOTIFY previewChanged)
    Q_PROPERTY(double bytes READ bytes NOTIFY previewChanged)

public:
    using QObject::QObject;

    FindingLists* lists() const { return lists_; }
    void setLists(FindingLists* lists);
    int days() const { return days_; }
    void setDays(int days);
    int count() const;
    double bytes() const;

Q_SIGNALS:
    void listsChanged();
    void daysChanged();
    void previewChanged();

private:
    struct Figures {
        int count = 0;
        double bytes = 0;
    };
    const Figures& figures() const;
    void invalidate();

    QPointer<FindingLists> lists_;
    int days_ = 0;
    mutable std::optional<Figures> figures_; // measured on first read after a change
};

} // namespace sorvane
