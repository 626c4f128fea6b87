// GLib first: its headers use names that Qt's keywords would take.
#include <gio/gdesktopappinfo.h>

#include "ApplicationEntries.h"

#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace sorvane::applications {

namespace {

// Linux names of applications that other systems know by a reverse-domain identifier.
constexpr std::array<std::pair<const char*, const char*>, 1> knownNames = {{
    {"com.docker.docker", "docker-desktop"},
}};

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, GObjectUnref>;

AppInfo appInfo(const QString& file) {
    return AppInfo(g_desktop_app_info_new_from_filename(QFile::encodeName(file).constData()));
}

// Every entry of `folders` by desktop-file ID, in the order the desktop looks: an ID in an
// earlier folder hides the same ID in later ones.
std::vector<std::pair<QString, QString>> entries(const QStringList& folders) {
    std::vector<std::pair<QString, QString>> result; // ID, file
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QDir base(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        std::vector<std::pair<QString, QString>> here;
        while (it.hasNext()) {
            const QString file = it.next();
            QString id = base.relativeFilePath(file);
            id.replace(u'/', u'-');
            here.emplace_back(id, file);
        }
        // Directory order is the file system's; the desktop's choice must not hang on it.
        std::sort(here.begin(), here.end());
        for (auto& [id, file] : here)
            if (!seen.contains(id)) {
                seen.insert(id);
                result.emplace_back(std::move(id), std::move(file));
            }
    }
    return result;
}

} // namespace

std::optional<ApplicationEntry> read(const QString& file, const QString& id) {
    // GLib refuses what is no Application and an entry whose TryExec or program is not
    // there; what is left is whether the entry is hidden.
    const AppInfo info = appInfo(file);
    if (!info || g_desktop_app_info_get_is_hidden(info.get()))
        return std::nullopt;
    GAppInfo* app = G_APP_INFO(info.get());
    const bool overBus = g_desktop_app_info_get_boolean(info.get(), "DBusActivatable");
    // The program as GLib found it: the first word of Exec, its quoting undone.
    QString program;
    gchar** argv = nullptr;
    if (const char* exec = g_app_info_get_commandline(app);
        exec && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
        gchar* found = g_find_program_in_path(argv[0]);
        program = QFile::decodeName(found);
        g_free(found);
        g_strfreev(argv);
    }
    if (program.isEmpty() && !overBus)
        return std::nullopt;
    return ApplicationEntry{file, id, QString::fromUtf8(g_app_info_get_name(app)), program};
}

namespace {

// The entry of the first of `ids` that has a usable one among `all`.
std::optional<ApplicationEntry> firstUsable(const std::vector<std::pair<QString, QString>>& all,
                                            const QStringList& ids) {
    for (const QString& id : ids) {
        const QString wanted = id + QStringLiteral(".desktop");
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const auto& entry) { return entry.first == wanted; });
        if (it == all.end())
            continue;
        if (auto entry = read(it->second, it->first))
            return entry;
    }
    return std::nullopt;
}

} // namespace

QStringList folders() {
    QStringList result;
    result << QString::fromStdString(platform::baseFolder(platform::BaseFolder::data).string());
    for (const std::filesystem::path& dir : platform::baseFolderSearch(platform::BaseFolder::data))
        result << QString::fromStdString(dir.string());
    for (QString& folder : result)
        folder = QDir(folder).filePath(QStringLiteral("applications"));
    return result;
}

std::optional<ApplicationEntry> findById(const QStringList& ids, const QStringList& folders) {
    return firstUsable(entries(folders), ids);
}

std::optional<ApplicationEntry> find(const QString& identifier, const QString& name,
                                     const QStringList& folders) {
    const auto all = entries(folders);
    QStringList ids;
    if (!identifier.isEmpty()) {
        ids << identifier;
        for (const auto& [known, linuxName] : knownNames)
            if (identifier == QLatin1String(known))
                ids << QLatin1String(linuxName);
    }
    if (auto entry = firstUsable(all, ids))
        return entry;
    if (name.isEmpty())
        return std::nullopt;
    const QStringList names{name, name + QStringLiteral(" Desktop")};
    for (const auto& [entryId, file] : all) {
        auto found = read(file, entryId);
        if (found && names.contains(found->name, Qt::CaseInsensitive))
            return found;
    }
    return std::nullopt;
}

bool launch(const ApplicationEntry& entry) {
    const AppInfo info = appInfo(entry.file);
    if (!info)
        return false;
    GAppLaunchContext* context = g_app_launch_context_new();
    GError* error = nullptr;
    const bool started =
        g_app_info_launch_uris(G_APP_INFO(info.get()), nullptr, context, &error) != FALSE;
    g_clear_error(&error);
    g_object_unref(context);
    return started;
}

} // namespace sorvane::applications
