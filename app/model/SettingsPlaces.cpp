/*
 * Opens the settings store and sets up watches for files that may not exist yet. openSettings
 * hands the caller a QSettings of its own, on the real file when that can be written, else on a
 * copy in a temporary folder that lasts as long as the process. watchPlaces keeps no state: what
 * is already watched is read back from the caller's watcher.
 */
#include "SettingsPlaces.h"

#include "platform/Files.h"

#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <mutex>

namespace sorvane {

std::unique_ptr<QSettings> openSettings(const QString& settingsFile) {
    auto settings =
        settingsFile.isEmpty()
            ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                          QStringLiteral("Sorvane"), QStringLiteral("Sorvane"))
            : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    // Qt saves settings through a link at the file's name. Where one stands there, or on the
    // way, the settings are read but kept in a file of this process's own until it quits.
    const std::optional<std::string> refused =
        platform::whyNotWritable(settings->fileName().toStdString());
    if (!refused)
        return settings;
    static std::once_flag said;
    std::call_once(said, [&] {
        std::fprintf(stderr,
                     "sorvane-app: %s: settings changed now last only until Sorvane quits.\n",
                     refused->c_str());
    });
    static QTemporaryDir sessionOnly;
    auto kept = std::make_unique<QSettings>(sessionOnly.filePath(QStringLiteral("Sorvane.conf")),
                                            QSettings::IniFormat);
    // Fills the copy only while it is empty: a later call finds the keys already there, and
    // copying again would overwrite changes made since.
    if (kept->allKeys().isEmpty())
        for (const QString& key : settings->allKeys())
            kept->setValue(key, settings->value(key));
    return kept;
}

void watchPlaces(QFileSystemWatcher& watcher, const std::vector<std::filesystem::path>& places) {
    QStringList paths;
    for (std::filesystem::path place : places) {
        std::error_code error;
        // With only /a there, /a/b/c climbs to /a. The root is its own parent, so the last test
        // ends the climb.
        while (!std::filesystem::exists(place, error) && place.has_parent_path() &&
               place != place.parent_path())
            place = place.parent_path();
        const QString path = QString::fromStdString(place.string());
        // Two missing files of one folder climb to the same path, which is added once.
        if (!paths.contains(path) && !watcher.files().contains(path) &&
            !watcher.directories().contains(path))
            paths.append(path);
    }
    if (!paths.isEmpty())
        watcher.addPaths(paths);
}

} // namespace sorvane
