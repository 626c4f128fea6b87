#pragma once

// Finding an installed application by its desktop entry and starting it, as the desktop
// does, through GLib's GDesktopAppInfo: an entry's desktop-file ID is its path below an
// "applications" folder with each "/" made "-" (kde/foo.desktop is kde-foo.desktop), the
// user's data folder first, and an ID found in an earlier folder hides the same ID in later
// ones, also when that entry cannot be used (a user's Hidden entry removes the system's).
// Only entries of type Application that are not hidden and whose program is present (or
// that are started over D-Bus) count.

#include <QString>
#include <QStringList>

#include <optional>

namespace sorvane {

struct ApplicationEntry {
    QString file; // the .desktop file
    QString id;   // its desktop-file ID, "<id>.desktop"
    QString name; // its Name
    // The program the entry starts, as found on the search path; empty for an entry that is
    // started over D-Bus only.
    QString program;
};

namespace applications {

// The "applications" folders to look in, most important first: the data base folder
// ($XDG_DATA_HOME when absolute, else ~/.local/share) and then each absolute folder of
// $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
QStringList folders();

// The usable entry of the first of `ids` (without ".desktop") that one is found for.
std::optional<ApplicationEntry> findById(const QStringList& ids,
                                         const QStringList& folders = applications::folders());

// The application known elsewhere by `identifier` (such as "com.docker.docker") and
// called `name`: the entry `<identifier>.desktop`, an entry under one of the identifier's
// known Linux names, or else an entry whose Name is `name` or `name` + " Desktop".
std::optional<ApplicationEntry> find(const QString& identifier, const QString& name,
                                     const QStringList& folders = applications::folders());

// The entry in `file`, known by desktop-file ID `id`, when it describes an application
// that can be started.
std::optional<ApplicationEntry> read(const QString& file, const QString& id);

// Starts the entry as the desktop does (its Exec line split without a shell, its Path, or
// D-Bus activation for a DBusActivatable entry), detached from this process; false when it
// cannot start.
bool launch(const ApplicationEntry& entry);

} // namespace applications
} // namespace sorvane
