#pragma once

// "Start at login": the app's own XDG autostart entry, which starts it in the tray only
// (--background). The app writes and removes the entry itself, so it works on every
// desktop that follows the autostart convention, without a portal or a service.

#include <QString>

#include <optional>

namespace sorvane::Autostart {

// $XDG_CONFIG_HOME/autostart/dev.sorvane.Sorvane.desktop, with ~/.config when
// XDG_CONFIG_HOME is unset, empty or not an absolute path.
QString entryPath();

// Whether the entry is there.
bool isEnabled();

// Writes the entry that starts `program` (an absolute path) at login, all at once, making
// its folder when missing. Gives nothing when it worked, else a sentence saying why not.
std::optional<QString> enable(const QString& program);

// Removes the entry; nothing to remove is fine. Gives nothing when it worked, else a
// sentence saying why not.
std::optional<QString> disable();

} // namespace sorvane::Autostart
