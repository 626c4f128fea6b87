// One app per session: the first process owns the bus name, a later one activates it and
// leaves. Each connection to a private bus stands for a process.

#include "PrivateBus.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace sorvane;
using Claim = SingleInstance::Claim;

namespace {

const QString name = QLatin1String(SingleInstance::serviceName);
const QString path = QLatin1String(SingleInstance::objectPath);

class SingleInstanceTest : public ::testing::Test {
protected:
    test::PrivateBus bus;

    void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start"; }

    // Asks the bus itself who holds the name, through a connection apart from those under test.
    // The answer is a unique connection name to compare with baseService(), or empty when nobody
    // holds it.
    QString nameOwner() {
        QDBusConnection observer = bus.connect(QStringLiteral("observer"));
        return observer.interface()->serviceOwner(name).value();
    }
};

TEST_F(SingleInstanceTest, TheFirstOwnsTheNameAndTheSecondActivatesItAndLeaves) {
    QDBusConnection first = bus.connect(QStringLiteral("first"));
    QDBusConnection second = bus.connect(QStringLiteral("second"));
    SingleInstance owner(first);
    SingleInstance later(second);
    QSignalSpy ownerActivated(&owner, &SingleInstance::activateRequested);
    QSignalSpy laterActivated(&later, &SingleInstance::activateRequested);

    ASSERT_EQ(owner.claim(), Claim::Owner);
    EXPECT_EQ(nameOwner(), first.baseService());

    // The launch's activation token goes along, for the compositor to raise that window.
    EXPECT_EQ(later.claim(5000, QStringLiteral("token-from-the-launcher")), Claim::Activated);
    ASSERT_EQ(ownerActivated.count(), 1);
    EXPECT_EQ(ownerActivated.at(0).at(0).toString().toStdString(), "token-from-the-launcher");
    EXPECT_EQ(laterActivated.count(), 0);
    // The one that leaves neither holds the name nor serves calls.
    EXPECT_EQ(nameOwner(), first.baseService());
    EXPECT_EQ(second.objectRegisteredAt(path), nullptr);

    // Every later launch comes forward again.
    SingleInstance third(bus.connect(QStringLiteral("third")));
    EXPECT_EQ(third.claim(), Claim::Activated);
    ASSERT_EQ(ownerActivated.count(), 2);
    EXPECT_EQ(ownerActivated.at(1).at(0).toString().toStdString(), "") << "none given";
}

TEST_F(SingleInstanceTest, ANameGivenUpIsFreeForTheNextLaunch) {
    QDBusConnection first = bus.connect(QStringLiteral("first"));
    QDBusConnection second = bus.connect(QStringLiteral("second"));
    {
        SingleInstance owner(first);
        ASSERT_EQ(owner.claim(), Claim::Owner);
        // release() undoes both halves of a claim, the object at the path and the bus name, and
        // leaves the instance able to claim again.
        owner.release();
        EXPECT_EQ(first.objectRegisteredAt(path), nullptr);
        EXPECT_TRUE(nameOwner().isEmpty());
        // Claimed again so that the end of the scope has something to give up. The connection
        // itself stays open, so `next` can own the name only if the destructor releases it.
        ASSERT_EQ(owner.claim(), Claim::Owner);
    } // and gone with the object

    SingleInstance next(second);
    QSignalSpy activated(&next, &SingleInstance::activateRequested);
    EXPECT_EQ(next.claim(), Claim::Owner);
    EXPECT_EQ(nameOwner(), second.baseService());
    EXPECT_EQ(activated.count(), 0);
}

TEST_F(SingleInstanceTest, SomethingElseHoldingTheNameLeavesTheAppToStartAlone) {
    // Something holds the name but serves no Activate(): the bus says so at once.
    QDBusConnection squatter = bus.connect(QStringLiteral("squatter"));
    ASSERT_TRUE(squatter.registerService(name));

    QDBusConnection launch = bus.connect(QStringLiteral("launch"));
    SingleInstance instance(launch);
    EXPECT_EQ(instance.claim(1000), Claim::Alone);
    EXPECT_EQ(nameOwner(), squatter.baseService());
    EXPECT_EQ(launch.objectRegisteredAt(path), nullptr);
}

// An owner whose thread never gets to the call (a hung app) holds the launch no longer than
// its deadline, and the launch leaves rather than run as a second instance.
TEST_F(SingleInstanceTest, AnOwnerThatNeverAnswersLeavesWithinTheDeadline) {
    QDBusConnection hungBus = bus.connect(QStringLiteral("hung"));
    SingleInstance hung(hungBus);
    ASSERT_EQ(hung.claim(), Claim::Owner);
    // Calls to it are delivered to a thread that never runs its events.
    QThread stuck;
    hung.moveToThread(&stuck);

    QDBusConnection launch = bus.connect(QStringLiteral("launch"));
    SingleInstance instance(launch);
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(instance.claim(1000), Claim::Unanswered);
    EXPECT_LT(waited.elapsed(), 30'000) << "the deadline did not end the wait";
    EXPECT_EQ(nameOwner(), hungBus.baseService());
    EXPECT_EQ(launch.objectRegisteredAt(path), nullptr);
    EXPECT_EQ(instance.ownerProcess(), QCoreApplication::applicationPid());
}

TEST(SingleInstanceWithoutBus, StartsAlone) {
    // Nothing listens at this path, so the connection object exists but is not connected, and
    // claim() must still give an answer.
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/sorvane-bus"), QStringLiteral("none"));
    ASSERT_FALSE(none.isConnected());
    SingleInstance instance(none);
    EXPECT_EQ(instance.claim(), Claim::Alone);
    // There is no PrivateBus here to drop the connection by its name.
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

} // namespace
