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

// Whether the session starts the app at login, read as the desktop reads it: the user's
// entry, else one of the same name in a system autostart folder ($XDG_CONFIG_DIRS, else
// /etc/xdg), and that entry neither Hidden=true nor X-GNOME-Autostart-enabled=false. An
// entry that is not a desktop entry at all starts nothing.
bool isEnabled();

// Writes the entry that starts `program` (an absolute path) at login, all at once, making
// its folder when missing. Gives nothing when it worked, else a sentence saying why not.
std::optional<QString> enable(const QString& program);

// Removes the user's entry; nothing to remove is fine. Where a system autostart folder has
// an entry of the same name, the user's becomes one with Hidden=true instead, which is how
// a user turns the system's off. Gives nothing when it worked, else a sentence saying why
// not.
std::optional<QString> disable();

} // namespace sorvane::Autostart
