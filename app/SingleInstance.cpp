#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace sorvane {

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus)) {}

SingleInstance::~SingleInstance() {
    release();
}

SingleInstance::Claim SingleInstance::claim(int timeoutMs) {
    if (owner_)
        return Claim::Owner;
    if (!bus_.isConnected() || !bus_.interface())
        return Claim::Alone;

    // The object goes up before the name, so that whoever sees the name can call it.
    if (!bus_.registerObject(QLatin1String(objectPath), this,
                             QDBusConnection::ExportScriptableSlots))
        return Claim::Alone;
    if (registerName())
        return Claim::Owner;

    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
                                       QLatin1String(serviceName), QStringLiteral("Activate"));
    // Runs a local event loop while it waits, so that an owner living in this same
    // thread (as in the tests) can answer.
    const QDBusMessage reply = bus_.call(call, QDBus::BlockWithGui, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        unexport();
        return Claim::Activated;
    }

    // The owner may have quit between our request and the call: the name is free again.
    if (registerName())
        return Claim::Owner;
    unexport();
    return Claim::Alone;
}

void SingleInstance::release() {
    if (!owner_)
        return;
    owner_ = false;
    if (QDBusConnectionInterface* bus = bus_.interface())
        bus->unregisterService(QLatin1String(serviceName));
    unexport();
}

void SingleInstance::Activate() {
    Q_EMIT activateRequested();
}

bool SingleInstance::registerName() {
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_.interface()->registerService(QLatin1String(serviceName),
                                          QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    owner_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return owner_;
}

void SingleInstance::unexport() {
    bus_.unregisterObject(QLatin1String(objectPath));
}

} // namespace sorvane
