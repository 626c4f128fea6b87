#pragma once

// One running app per session. The first process owns the session-bus name
// dev.sorvane.Sorvane and serves Activate() on it; a later launch asks that owner to
// show its window and leaves without showing anything of its own.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace sorvane {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.sorvane.Sorvane")

public:
    static constexpr const char* serviceName = "dev.sorvane.Sorvane";
    static constexpr const char* objectPath = "/dev/sorvane/Sorvane";

    enum class Claim {
        Owner,     // this process owns the name: run, and raise the window on Activate()
        Activated, // another process owns it and was asked to come forward: leave
        Alone,     // no bus, or an owner that does not answer: run without the name
    };

    explicit SingleInstance(QDBusConnection bus, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or activates its owner. Waits at most `timeoutMs` for an owner's
    // answer.
    Claim claim(int timeoutMs = 5000);

    // Gives the name up (when the app is on its way out), so that a new launch starts
    // afresh instead of activating a window that is closing.
    void release();

public Q_SLOTS:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Activate();

Q_SIGNALS:
    void activateRequested();

private:
    bool registerName();

    void unexport();

    QDBusConnection bus_;
    bool owner_ = false;
};

} // namespace sorvane
