/*
 * Caches the count and bytes that an age threshold would give. Both setters and the lists' change
 * signal end in invalidate(), which drops the figures and emits previewChanged(); the next read of
 * either figure asks the lists once and fills both.
 */
#include "ThresholdPreview.h"

namespace sorvane {

void ThresholdPreview::setLists(FindingLists* lists) {
    if (lists == lists_)
        return;
    if (lists_)
        disconnect(lists_, nullptr, this, nullptr);
    lists_ = lists;
    if (lists_)
        connect(lists_, &FindingLists::listsChanged, this, &ThresholdPreview::invalidate);
    Q_EMIT listsChanged();
    invalidate();
}

void ThresholdPreview::setDays(int days) {
    if (days == days_)
        return;
    days_ = days;
    Q_EMIT daysChanged();
    invalidate();
}

int ThresholdPreview::count() const {
    return figures().count;
}

double ThresholdPreview::bytes() const {
    return figures().bytes;
}

const ThresholdPreview::Figures& ThresholdPreview::figures() const {
    if (!figures_) {
        figures_.emplace();
        if (lists_) {
            const QVariantMap preview = lists_->thresholdPreview(days_);
            figures_->count = preview.value(QStringLiteral("count")).toInt();
            figures_->bytes = preview.value(QStringLiteral("bytes")).toDouble();
        }
    }
    return *figures_;
}

void ThresholdPreview::invalidate() {
    // The figures go before the signal, because bindings may read them again while it is being
    // emitted.
    figures_.reset();
    Q_EMIT previewChanged();
}

} // namespace sorvane
