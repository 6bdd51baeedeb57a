#include "host/secret_service_probe.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define TESSALY_SECRETS_ON_SESSION_BUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#endif

namespace tessaly {

#ifdef TESSALY_SECRETS_ON_SESSION_BUS
namespace {
constexpr int busAnswerTimeoutMs = 1000;
}  // namespace
#endif

bool secretServiceReachable()
{
#ifdef TESSALY_SECRETS_ON_SESSION_BUS
    // Without the address, connecting could start a bus daemon of its own: no keyring would be on it.
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return false;
    // A connection of our own per address: Qt keeps its default session connection, failed or not, for good.
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("tessaly secrets probe ") + address);
    if (!bus.isConnected())
        return false;
    const QString secrets = QStringLiteral("org.freedesktop.secrets");
    // A bus that does not answer within its time is as good as none.
    const auto askBus = [&bus](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                              QStringLiteral("/org/freedesktop/DBus"),
                                                              QStringLiteral("org.freedesktop.DBus"), method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.call(message, QDBus::Block, busAnswerTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
    };
    if (askBus(QStringLiteral("NameHasOwner"), {secrets}).toBool())
        return true;
    return askBus(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(secrets);
#else
    return true;
#endif
}

}  // namespace tessaly
