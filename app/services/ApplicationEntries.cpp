#include "ApplicationEntries.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

#include <array>
#include <utility>

namespace sorvane::applications {

namespace {

// Linux names of applications that other systems know by a reverse-domain identifier.
constexpr std::array<std::pair<const char*, const char*>, 1> knownNames = {{
    {"com.docker.docker", "docker-desktop"},
}};

QStringList dataFolders() {
    QStringList result;
    // A relative $XDG_DATA_HOME means nothing, as for every base folder.
    result << QString::fromStdString(platform::baseFolder(platform::BaseFolder::data).string());
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        result << dir;
    return result;
}

// The general escapes of a string value: \s \n \t \r \\.
QString unescapeValue(const QString& raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        default:
            out += next; // "\\" and anything unknown keep the character
        }
    }
    return out;
}

bool isRunnable(const QString& program) {
    if (program.isEmpty())
        return false;
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isAbsolute() && info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace

QStringList folders() {
    QStringList result;
    for (const QString& data : dataFolders())
        result << QDir(data).filePath(QStringLiteral("applications"));
    return result;
}

QStringList splitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1]))
                current += exec[++i];
            else if (c == u'"')
                quoted = false;
            else
                current += c;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == u'%' && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == u'%')
                current += u'%';
            // Every other field code stands for files, URLs, the icon or the entry itself,
            // none of which an application started on its own is given.
        } else {
            current += c;
        }
    }
    if (quoted)
        return {};
    if (inArgument && !current.isEmpty())
        arguments << current;
    arguments.removeAll(QString());
    return arguments;
}

std::optional<ApplicationEntry> read(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream stream(&input);
    bool inMainGroup = false;
    QString type, exec, tryExec, name, path;
    bool hidden = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QStringLiteral("Type"))
            type = value;
        else if (key == QStringLiteral("Exec"))
            exec = value;
        else if (key == QStringLiteral("TryExec"))
            tryExec = value;
        else if (key == QStringLiteral("Name"))
            name = value;
        else if (key == QStringLiteral("Path"))
            path = value;
        else if (key == QStringLiteral("Hidden"))
            hidden = value == QStringLiteral("true");
    }
    if (type != QStringLiteral("Application") || hidden)
        return std::nullopt;
    if (!tryExec.isEmpty() && !isRunnable(tryExec))
        return std::nullopt;
    const QStringList command = splitExec(exec);
    if (command.isEmpty() || !isRunnable(command.first()))
        return std::nullopt;
    return ApplicationEntry{file, name, command, path};
}

std::optional<ApplicationEntry> find(const QString& identifier, const QString& name,
                                     const QStringList& folders) {
    QStringList ids;
    if (!identifier.isEmpty()) {
        ids << identifier;
        for (const auto& [known, linuxName] : knownNames)
            if (identifier == QLatin1String(known))
                ids << QLatin1String(linuxName);
    }
    // A file name in an earlier folder hides the same name in later ones, also when its
    // entry cannot be used (a user's Hidden entry removes the system's).
    for (const QString& id : ids) {
        const QString fileName = id + QStringLiteral(".desktop");
        for (const QString& folder : folders) {
            const QString file = QDir(folder).filePath(fileName);
            if (!QFileInfo::exists(file))
                continue;
            if (auto entry = read(file))
                return entry;
            break;
        }
    }
    if (name.isEmpty())
        return std::nullopt;
    const QStringList names{name, name + QStringLiteral(" Desktop")};
    QSet<QString> seen;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList entries =
            dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& fileName : entries) {
            if (seen.contains(fileName))
                continue;
            seen.insert(fileName);
            auto found = read(dir.filePath(fileName));
            if (found && names.contains(found->name, Qt::CaseInsensitive))
                return found;
        }
    }
    return std::nullopt;
}

bool launch(const ApplicationEntry& entry) {
    if (entry.command.isEmpty())
        return false;
    QString program = entry.command.first();
    if (!program.contains(u'/'))
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty())
        return false;
    const QString directory =
        QFileInfo(entry.workingDirectory).isDir() ? entry.workingDirectory : QDir::homePath();
    return QProcess::startDetached(program, entry.command.mid(1), directory);
}

} // namespace sorvane::applications
