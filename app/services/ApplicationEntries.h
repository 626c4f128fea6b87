#pragma once

// Finding an installed application by its desktop entry and starting it, the freedesktop
// way: entries are `<id>.desktop` files in the "applications" folder of each data folder,
// the user's own first. Only entries of type Application that are not hidden and whose
// program is present count.

#include <QString>
#include <QStringList>

#include <optional>

namespace sorvane {

struct ApplicationEntry {
    QString file;        // the .desktop file
    QString name;        // its Name
    QStringList command; // the program and its arguments, field codes removed
    QString workingDirectory;
};

namespace applications {

// The "applications" folders to look in, most important first: $XDG_DATA_HOME (or
// ~/.local/share) and then each of $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
QStringList folders();

// The application known elsewhere by `identifier` (such as "com.docker.docker") and
// called `name`: the entry `<identifier>.desktop`, an entry under one of the identifier's
// known Linux names, or else an entry whose Name is `name` or `name` + " Desktop".
std::optional<ApplicationEntry> find(const QString& identifier, const QString& name,
                                     const QStringList& folders = applications::folders());

// The entry in `file`, when it describes an application that can be started.
std::optional<ApplicationEntry> read(const QString& file);

// An Exec value split into the program and its arguments, with the entry's quoting undone
// and its field codes (%f, %U, %i, …) left out; empty when it cannot be parsed.
QStringList splitExec(const QString& exec);

// Starts the entry's command detached from this process; false when it cannot start.
bool launch(const ApplicationEntry& entry);

} // namespace applications
} // namespace sorvane
