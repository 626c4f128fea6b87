#include "Desktop.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace sorvane {

bool Desktop::openPrivacySettings() {
    struct Panel {
        const char* program;
        QStringList arguments;
    };
    const Panel panels[] = {
        {"gnome-control-center", {QStringLiteral("privacy")}},
        {"systemsettings", {}},
    };
    for (const Panel& panel : panels) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(panel.program));
        if (!program.isEmpty() && QProcess::startDetached(program, panel.arguments))
            return true;
    }
    return false;
}

} // namespace sorvane
