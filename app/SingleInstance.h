#pragma once

// One running app per session. The first process owns the session-bus name
// dev.sorvane.Sorvane and serves Activate() on it; a later launch asks that owner to
// show its window and leaves without showing anything of its own.

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <optional>

namespace sorvane {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.sorvane.Sorvane")

public:
    static constexpr const char* serviceName = "dev.sorvane.Sorvane";
    static constexpr const char* objectPath = "/dev/sorvane/Sorvane";

    enum class Claim {
        Owner,      // this process owns the name: run, and raise the window on Activate()
        Activated,  // another process owns it and was asked to come forward: leave
        Alone,      // no bus, or the name is held by something that is not the app: run
                    // without the name
        Unanswered, // an owner that took the call but did not answer in time: leave
    };

    explicit SingleInstance(QDBusConnection bus, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or activates its owner, handing it `activationToken` (the one this
    // launch was given, XDG_ACTIVATION_TOKEN) so that the compositor lets that window come
    // forward. Waits at most `timeoutMs` in all, for the bus and for an owner's answer,
    // whatever either does.
    Claim claim(int timeoutMs = 5000, const QString& activationToken = {});

    // The process that owns the name, as the bus knows it.
    std::optional<uint> ownerProcess(int timeoutMs = 2000) const;

    // Gives the name up (when the app is on its way out), so that a new launch starts
    // afresh instead of activating a window that is closing.
    void release();

public Q_SLOTS:
    // Called over the bus by a later launch, with the activation token it was given ("" for
    // none).
    Q_SCRIPTABLE void Activate(const QString& activationToken);

Q_SIGNALS:
    void activateRequested(const QString& activationToken);

private:
    enum class Request { granted, refused, unanswered };
    Request requestName(const QDeadlineTimer& deadline);

    void unexport();

    QDBusConnection bus_;
    bool owner_ = false;
};

} // namespace sorvane
