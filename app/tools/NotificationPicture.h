#pragma once

// The picture of the background watch's notification: the real watch, over a model whose
// second scan finds the unused space above its line, notifies a stand-in notification
// service on a session bus of its own, and what that service was asked to show is drawn.

#include "ReportFixture.h"

#include <QQuickWindow>
#include <QString>

#include <functional>

namespace sorvane {

void shootNotification(ReportFixture& fixture,
                       const std::function<void(QQuickWindow*, const QString&)>& save);

} // namespace sorvane
