#pragma once

// Where the model's parts keep and follow their files: the settings file, and the files
// that other programs change under the app (the history, the Trash, the exclusions).

#include <QFileSystemWatcher>
#include <QSettings>
#include <QString>

#include <filesystem>
#include <memory>
#include <vector>

namespace sorvane {

// `settingsFile` empty: the user's settings of "Sorvane"/"Sorvane"; else that INI file.
std::unique_ptr<QSettings> openSettings(const QString& settingsFile);

// Adds to `watcher` each of `places` that exists, else the nearest folder above it that
// does, so that a file made later, or put in place of another, is seen through its folder.
// Call it again after each change: what has appeared since is then watched itself.
void watchPlaces(QFileSystemWatcher& watcher, const std::vector<std::filesystem::path>& places);

} // namespace sorvane
