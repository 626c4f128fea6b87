#pragma once

// What the text singletons (Texts, Thresholds, SheetTexts) share: how they read the values
// QML hands them and hand back the core's text. Not a QML type.

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvane::qmlvalues {

// 64-bit byte counts reach QML as doubles; anything not finite counts as none.
inline std::int64_t bytesOf(double bytes) {
    if (!std::isfinite(bytes))
        return 0;
    return static_cast<std::int64_t>(std::clamp(bytes, -9.2e18, 9.2e18));
}

// An age threshold in days: a whole number, or null/undefined for any age.
inline std::optional<std::int64_t> daysOf(const QVariant& days) {
    if (!days.isValid() || days.isNull())
        return std::nullopt;
    bool ok = false;
    const int value = days.toInt(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

inline QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace sorvane::qmlvalues
