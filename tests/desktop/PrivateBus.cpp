/*
 * Writes a bus configuration into a temporary folder, runs dbus-daemon on it and reads back the
 * address the daemon prints, which connect() then uses for each named connection. The constructor
 * has to get that far before a connection can succeed, and the destructor drops the connections
 * before it ends the daemon.
 */
#include "PrivateBus.h"

#include <iostream>

namespace sorvane::test {

PrivateBus::PrivateBus() {
    const auto config = dir_ / "bus.conf";
    writeFile(config,
              R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" +
                  dir_.path().string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                          QStringLiteral("--config-file=") + QString::fromStdString(config)});
    daemon_.start();
    if (!daemon_.waitForStarted(10'000))
        return;
    // Waits for a whole line, since one read may bring only part of the address; ten seconds of
    // silence or the daemon's exit ends the wait.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10'000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    // Its complaints (as root it cannot raise its descriptor limit) matter only when it
    // did not start.
    if (address_.isEmpty())
        std::cerr << daemon_.readAllStandardError().toStdString();
}

PrivateBus::~PrivateBus() {
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(10'000))
            daemon_.kill();
        // Collects the process after a kill; after an orderly end it returns at once.
        daemon_.waitForFinished(10'000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name) {
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace sorvane::test
