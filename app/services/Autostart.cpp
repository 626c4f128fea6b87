#include "Autostart.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace

QString entryPath() {
    return QString::fromStdString((platform::baseFolder(platform::BaseFolder::config) /
                                   "autostart/dev.sorvane.Sorvane.desktop")
                                      .string());
}

bool isEnabled() {
    return QFileInfo(entryPath()).isFile();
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
