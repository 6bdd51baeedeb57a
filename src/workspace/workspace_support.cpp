/*
 * Small helpers shared by the workspace files: a task that is ready at once, a reader for the
 * server address, logging of load failures with guardedStep built on it, and the settings key for
 * cached central sales rows.
 */
#include "workspace/workspace_support.h"

#include "data/database/settings_store.h"

#include <QCryptographicHash>
#include <QDebug>

namespace tessaly {

QCoro::Task<QString> readyText(QString text)
{
    co_return text;
}

QCoro::Task<QString> serverAddressOf(LocalDatabase& database)
{
    SettingsStore settings(database);
    auto reading = settings.serverUrl();
    co_return co_await std::move(reading);
}

void logLoadFailure(const QString& label, const QString& error)
{
    qWarning().noquote() << QStringLiteral("Failed to load ") + label + QStringLiteral(": ") + error;
}

// Logs under the label and returns false on any exception: errorText for a std::exception,
// "unknown error" for anything else.
QCoro::Task<bool> guardedStep(QString label, QCoro::Task<> step)
{
    QString failure;
    try {
        co_await std::move(step);
        co_return true;
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    logLoadFailure(label, failure);
    co_return false;
}

QString serverSalesCacheKey(const QString& deviceId, const QString& serverAddress)
{
    // The line feed between the two parts keeps, for example, "ab" and "c" from hashing the same
    // as "a" and "bc".
    const QByteArray digest =
        QCryptographicHash::hash((deviceId + QLatin1Char('\n') + serverAddress).toUtf8(), QCryptographicHash::Sha256);
    // Unpadded base64 of the 32-byte digest has 43 characters; the first 22 keep 132 bits of it.
    const QByteArray encoded = digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).left(22);
    return QStringLiteral("server_sales_cache_") + QString::fromLatin1(encoded);
}

}  // namespace tessaly
