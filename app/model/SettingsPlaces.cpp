#include "SettingsPlaces.h"

#include <QStringList>

namespace sorvane {

std::unique_ptr<QSettings> openSettings(const QString& settingsFile) {
    if (settingsFile.isEmpty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Sorvane"), QStringLiteral("Sorvane"));
    return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
}

void watchPlaces(QFileSystemWatcher& watcher, const std::vector<std::filesystem::path>& places) {
    QStringList paths;
    for (std::filesystem::path place : places) {
        std::error_code error;
        while (!std::filesystem::exists(place, error) && place.has_parent_path() &&
               place != place.parent_path())
            place = place.parent_path();
        const QString path = QString::fromStdString(place.string());
        if (!paths.contains(path) && !watcher.files().contains(path) &&
            !watcher.directories().contains(path))
            paths.append(path);
    }
    if (!paths.isEmpty())
        watcher.addPaths(paths);
}

} // namespace sorvane
