#include "Autostart.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <glib.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace sorvane::Autostart {

namespace {

// The characters that make an Exec argument need quotes.
const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");

// `program` as the first argument of an Exec value, as the file holds it: quoted when it
// needs to be, with `"`, `` ` ``, `$` and `\` escaped inside the quotes, `%` doubled so it
// is no field code, and then the escapes every string value has, which readers undo first
// (so a backslash inside quotes is written as four).
QString execProgram(const QString& program) {
    QString argument;
    bool quote = false;
    for (const QChar c : program)
        quote = quote || reserved.contains(c);
    if (quote)
        argument += u'"';
    for (const QChar c : program) {
        if (quote && QStringLiteral("\"`$\\").contains(c))
            argument += u'\\';
        argument += c;
        if (c == u'%')
            argument += u'%';
    }
    if (quote)
        argument += u'"';

    QString value;
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

QString entryText(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Sorvane\n"
                          "Comment=Keeps an eye on the disk space developer tools take, from "
                          "the tray\n"
                          "Icon=dev.sorvane.Sorvane\n"
                          "Exec=%1 --background\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n"
                          "StartupNotify=false\n")
        .arg(execProgram(program));
}

const char* const entryName = "autostart/dev.sorvane.Sorvane.desktop";

// The first system autostart folder's entry of the app's name, or "".
QString systemEntry() {
    for (const std::filesystem::path& folder :
         platform::baseFolderSearch(platform::BaseFolder::config))
        if (const std::filesystem::path system = folder / entryName;
            std::filesystem::exists(system))
            return QString::fromStdString(system.string());
    return {};
}

// The entry the session reads: the user's, else the system's.
QString entryInForce() {
    const QString user = entryPath();
    return QFileInfo::exists(user) ? user : systemEntry();
}

// A boolean key as GLib reads it (as the specification spells booleans); nothing when the
// entry does not say, or says something else.
std::optional<bool> booleanKey(GKeyFile* file, const char* key) {
    GError* error = nullptr;
    const gboolean value = g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, key, &error);
    const bool said = error == nullptr;
    g_clear_error(&error);
    return said ? std::optional<bool>(value != FALSE) : std::nullopt;
}

const char* const hiddenText = "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Sorvane\n"
                               "Hidden=true\n";

} // namespace

QString entryPath() {
    return QString::fromStdString(
        (platform::baseFolder(platform::BaseFolder::config) / entryName).string());
}

bool isEnabled() {
    const QString path = entryInForce();
    if (path.isEmpty())
        return false;
    const std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(),
                                                                     &g_key_file_free);
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE,
                                   nullptr) ||
        !g_key_file_has_group(file.get(), G_KEY_FILE_DESKTOP_GROUP))
        return false;
    return booleanKey(file.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN) != true &&
           booleanKey(file.get(), "X-GNOME-Autostart-enabled") != false;
}

std::optional<QString> enable(const QString& program) {
    if (program.isEmpty())
        return QStringLiteral("Sorvane doesn’t know where its program is, so it can’t start "
                              "at login.");
    const QString path = entryPath();
    // Never through a link at the entry's name or on the way, and never over a file that
    // is not an entry's: such a thing is left as it is, and said.
    try {
        platform::writeFileAtomically(path.toStdString(), entryText(program).toStdString());
    } catch (const std::system_error& error) {
        return QStringLiteral("Sorvane couldn’t write %1 (%2), so it won’t start at login.")
            .arg(path, QString::fromStdString(error.what()));
    }
    return std::nullopt;
}

std::optional<QString> disable() {
    const QString path = entryPath();
    if (!systemEntry().isEmpty()) {
        try {
            platform::writeFileAtomically(path.toStdString(), hiddenText);
        } catch (const std::system_error& error) {
            return QStringLiteral("Sorvane couldn’t write %1 (%2), so it will still start at "
                                  "login.")
                .arg(path, QString::fromStdString(error.what()));
        }
        return std::nullopt;
    }
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile file(path);
    if (!file.remove())
        return QStringLiteral("Sorvane couldn’t remove %1 (%2), so it will still start at "
                              "login.")
            .arg(path, file.errorString());
    return std::nullopt;
}

} // namespace sorvane::Autostart
