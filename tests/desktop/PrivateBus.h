#pragma once

// A session bus of the test's own: a dbus-daemon started for one test and stopped with
// it. It activates no services, so nothing on the machine answers but the test's own
// connections and processes.

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace sorvane::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const QString& address() const { return address_; }

    // A new connection to the bus; each one stands for a process of its own.
    QDBusConnection connect(const QString& name);

private:
    TempDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

} // namespace sorvane::test
