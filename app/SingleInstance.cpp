#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace sorvane {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

// Sends `call` and waits for its answer until `deadline` at the latest, running this
// thread's events meanwhile, so that an owner living in this same thread (as in the tests)
// can answer. Our own timer ends the wait, whatever the bus library does: nothing here can
// wait for ever. Empty when no answer came in time.
std::optional<QDBusMessage> callWithin(const QDBusConnection& bus, const QDBusMessage& call,
                                       const QDeadlineTimer& deadline) {
    const int left = static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 60'000));
    QDBusPendingCall pending = bus.asyncCall(call, left);
    if (!pending.isFinished()) {
        QEventLoop loop;
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(left);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!pending.isFinished())
        return std::nullopt;
    return pending.reply();
}

QDBusMessage busCall(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, busService, method);
    call.setArguments(arguments);
    return call;
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus)) {}

SingleInstance::~SingleInstance() {
    release();
}

SingleInstance::Claim SingleInstance::claim(int timeoutMs, const QString& activationToken) {
    if (owner_)
        return Claim::Owner;
    if (!bus_.isConnected() || !bus_.interface())
        return Claim::Alone;
    const QDeadlineTimer deadline(timeoutMs);

    // The object goes up before the name, so that whoever sees the name can call it.
    if (!bus_.registerObject(QLatin1String(objectPath), this,
                             QDBusConnection::ExportScriptableSlots))
        return Claim::Alone;
    const auto taken = requestName(deadline);
    if (taken == Request::granted)
        return Claim::Owner;
    if (taken == Request::unanswered) {
        // A bus that does not answer is as good as none.
        unexport();
        return Claim::Alone;
    }

    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
                                       QLatin1String(serviceName), QStringLiteral("Activate"));
    call << activationToken;
    const std::optional<QDBusMessage> reply = callWithin(bus_, call, deadline);
    if (reply && reply->type() == QDBusMessage::ReplyMessage) {
        unexport();
        return Claim::Activated;
    }
    if (!reply || reply->errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        reply->errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
        // An owner that takes calls but does not answer in time: a second full instance
        // beside it would scan and clean beside it, so this launch leaves.
        unexport();
        return Claim::Unanswered;
    }

    // The owner may have quit between our request and the call (the name is free again), or
    // what holds the name is not the app (it serves no Activate): the app runs without it.
    if (requestName(QDeadlineTimer(std::max<qint64>(deadline.remainingTime(), 1000))) ==
        Request::granted)
        return Claim::Owner;
    unexport();
    return Claim::Alone;
}

void SingleInstance::release() {
    if (!owner_)
        return;
    owner_ = false;
    callWithin(bus_, busCall(QStringLiteral("ReleaseName"), {QLatin1String(serviceName)}),
               QDeadlineTimer(2000));
    unexport();
}

std::optional<uint> SingleInstance::ownerProcess(int timeoutMs) const {
    const std::optional<QDBusMessage> reply = callWithin(
        bus_, busCall(QStringLiteral("GetConnectionUnixProcessID"), {QLatin1String(serviceName)}),
        QDeadlineTimer(timeoutMs));
    if (!reply || reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty())
        return std::nullopt;
    return reply->arguments().constFirst().toUInt();
}

void SingleInstance::Activate(const QString& activationToken) {
    Q_EMIT activateRequested(activationToken);
}

SingleInstance::Request SingleInstance::requestName(const QDeadlineTimer& deadline) {
    // Not queued for the name, and not handing it over to a later one either.
    constexpr uint doNotQueue = 0x4;
    constexpr uint primaryOwner = 1, alreadyOwner = 4;
    const std::optional<QDBusMessage> reply = callWithin(
        bus_, busCall(QStringLiteral("RequestName"), {QLatin1String(serviceName), doNotQueue}),
        deadline);
    if (!reply)
        return Request::unanswered;
    const QVariantList answer = reply->arguments();
    const uint result = reply->type() == QDBusMessage::ReplyMessage && !answer.isEmpty()
                            ? answer.constFirst().toUInt()
                            : 0;
    owner_ = result == primaryOwner || result == alreadyOwner;
    return owner_ ? Request::granted : Request::refused;
}

void SingleInstance::unexport() {
    bus_.unregisterObject(QLatin1String(objectPath));
}

} // namespace sorvane
