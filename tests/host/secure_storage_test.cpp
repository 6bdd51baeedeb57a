/*
 * Checks that KeychainSecureStorage fails fast, with one fixed StateError message, when no secret
 * service can be reached on the session bus. One test removes the bus address from the
 * environment. The other starts a private dbus-daemon with nothing registered on it and points the
 * environment there. Afterwards it claims the secret service name on that bus to show
 * secretServiceReachable then answers yes. init and cleanup save and restore the bus address
 * around every test, because both tests change the process environment.
 */
#include "core/app_error.h"
#include "core/clock.h"
#include "host/keychain_secure_storage.h"
#include "host/secret_service_probe.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tessaly;

namespace {

// A session bus of the test's own, with nothing on it.
const char* emptyBusConfig =
    "<busconfig>"
    "<type>session</type>"
    "<listen>unix:dir=%1</listen>"
    "<auth>EXTERNAL</auth>"
    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
    "</busconfig>";

// Every call must fail at once with the unavailable text, not after the keyring's time-out.
void verifyEveryCallUnavailableAtOnce()
{
    // Each check builds a fresh storage after the environment has been set, then runs read, write
    // and remove in turn.
    KeychainSecureStorage storage(QStringLiteral("tessaly_pos_test"), SystemClock::instance());
    const QList<std::function<void()>> calls{
        [&storage] { testing::awaitTask(storage.read(QStringLiteral("tessaly_pos_cloud_session_v1"))); },
        [&storage] { testing::awaitTask(storage.write(QStringLiteral("kunci"), QStringLiteral("rahasia"))); },
        [&storage] { testing::awaitTask(storage.remove(QStringLiteral("tessaly_pos_cloud_session_v1"))); },
    };
    for (const auto& call : calls) {
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            call();
            QFAIL("the keyring answered although it cannot be reached");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), QStringLiteral("Penyimpanan aman tidak tersedia"));
        }
        // Each call must fail in under 1000 ms.
        QVERIFY(elapsed.elapsed() < 1000);
    }
}

}  // namespace

class SecureStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_busAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS"); }
    void cleanup()
    {
        // An empty saved value means the variable was unset, so it is unset again instead of being
        // set to an empty string.
        if (m_busAddress.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    }

    void isUnavailableAtOnceWithoutASessionBus()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        verifyEveryCallUnavailableAtOnce();
    }

    void isUnavailableAtOnceWhenTheBusHasNoSecretService()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QTemporaryDir folder;
        QFile config(folder.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QString::fromLatin1(emptyBusConfig).arg(folder.path()).toUtf8());
        config.close();

        QProcess bus;
        bus.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address")});
        // With --print-address the daemon writes its address as the first line of output. The test
        // waits up to 5000 ms for it.
        QVERIFY(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

        verifyEveryCallUnavailableAtOnce();
        // The same bus with a secret service on it is reachable: the refusal above came from looking, not failing.
        QDBusConnection owner = QDBusConnection::connectToBus(address, QStringLiteral("secret service"));
        QVERIFY(owner.registerService(QStringLiteral("org.freedesktop.secrets")));
        QVERIFY(secretServiceReachable());
        QDBusConnection::disconnectFromBus(owner.name());
        // Stops the private daemon and waits up to 5000 ms for it to exit.
        bus.terminate();
        bus.waitForFinished(5000);
    }

private:
    QByteArray m_busAddress;
};

TESSALY_TEST(SecureStorageTest)
#include "secure_storage_test.moc"
