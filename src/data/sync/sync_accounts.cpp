/*
 * SyncService calls that manage cashier accounts, branches, customers and suppliers on the central
 * server. Each cashier call first resolves the device and base address through requestTarget,
 * refuses when the session holds no access token, and then sends through sendRepairingOnce or
 * sendCentral with a 10 s limit. The archive and branch time-zone calls go through
 * authenticatedMap. Answers outside the expected statuses become a StateError carrying the HTTP
 * status.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "data/sync/cloud_session.h"

#include <QNetworkAccessManager>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kAccountTimeout = 10s;

const QString kCashiers = QStringLiteral("/api/v1/admin/cashiers");

QString cashierPath(const QString& accountId)
{
    return kCashiers + QLatin1Char('/') + encodedComponent(accountId);
}

// Checks only that some access token is held, not that the server will accept it.
void requireSession(const CloudSession& session, const QString& refusal)
{
    if (session.accessToken().isEmpty())
        throw StateError(refusal);
}

}  // namespace

QCoro::Task<> SyncService::saveCashierAccount(Cashier account, QString pin, QString sensitiveActionToken)
{
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);
    // Checked after the address is resolved, so the session is judged as it stands when the
    // request is built.
    requireSession(m_session, QStringLiteral("Masuk saat online untuk mengelola akun cloud"));

    // One key for the whole save, captured by the sender, so every send made for this save carries
    // the same idempotency key.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray body = toJsonBytes(Json{{"id", toStdString(account.id)},
                                             {"name", toStdString(account.name)},
                                             {"pin", toStdString(pin)},
                                             {"role", toStdString(account.role)},
                                             {"active", account.active}});
    // Everything is captured by value, so each call of the sender rebuilds an identical request
    // and can run again after the first answer.
    const Sender send = [this, base, device, key, body, sensitiveActionToken] {
        HttpHeaders headers = cloudHeaders(device, key, true);
        // The MFA header is added only when a sensitive-action token was given.
        if (!sensitiveActionToken.isEmpty())
            headers.append({"X-Tessaly-MFA", sensitiveActionToken.toUtf8()});
        return sendHttp(*m_network, m_clock, HttpRequest{"POST", QUrl(base + kCashiers), headers, body},
                        kAccountTimeout);
    };
    auto sending = sendRepairingOnce(base, device, send);
    const HttpAnswer answer = co_await std::move(sending);
    // Any 2xx answer counts as saved; its body is not read.
    if (answer.status >= 200 && answer.status <= 299)
        co_return;
    // The server's trimmed body is appended when there is one, giving for example "Server menolak
    // perubahan akun (HTTP 422): <server text>".
    QString refusal = QStringLiteral("Server menolak perubahan akun (HTTP %1)").arg(answer.status);
    const QString answerText = QString::fromUtf8(answer.body).trimmed();
    if (!answerText.isEmpty())
        refusal += QStringLiteral(": ") + answerText;
    throw StateError(refusal);
}

QCoro::Task<> SyncService::deactivateCashierAccount(QString accountId)
{
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);
    requireSession(m_session, QStringLiteral("Masuk saat online untuk menonaktifkan akun cloud"));

    // Sent once through sendCentral, without the repairing retry that the save and eligibility
    // calls use.
    CentralRequest request;
    request.method = "DELETE";
    request.url = base + cashierPath(accountId);
    request.deviceId = device;
    request.idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.timeout = kAccountTimeout;
    auto sending = sendCentral(*m_network, request);
    const HttpAnswer answer = co_await std::move(sending);
    if (answer.status < 200 || answer.status > 299)
        throw StateError(QStringLiteral("Server menolak penonaktifan akun (HTTP %1)").arg(answer.status));
}

QCoro::Task<Json> SyncService::cashierDeletionEligibility(QString accountId)
{
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);
    requireSession(m_session, QStringLiteral("Masuk saat online untuk memeriksa riwayat akun di server"));

    CentralRequest request;
    request.method = "GET";
    request.url = base + cashierPath(accountId) + QStringLiteral("/eligibility");
    request.deviceId = device;
    request.timeout = kAccountTimeout;
    auto sending = sendRepairingOnce(base, device, senderFor(*m_network, request));
    const HttpAnswer answer = co_await std::move(sending);
    // A 404 is read as an account the server no longer has: no history and already deleted,
    // instead of an error.
    if (answer.status == 404)
        co_return Json{{"hasHistory", false}, {"alreadyDeleted", true}};
    if (answer.status != 200)
        throw StateError(
            QStringLiteral("Riwayat akun di server tidak dapat diverifikasi (HTTP %1)").arg(answer.status));
    Json eligibility;
    // A body that fails to parse is turned into null, so parse failures and non-object JSON give
    // the same StateError.
    try {
        eligibility = parseJson(answer.body);
    } catch (const FormatError&) {
        eligibility = nullptr;
    }
    if (!eligibility.is_object())
        throw StateError(QStringLiteral("Respons verifikasi akun tidak valid"));
    co_return eligibility;
}

QCoro::Task<> SyncService::archiveBranch(QString branchId)
{
    auto archiving = authenticatedMap("DELETE", QStringLiteral("/api/v1/admin/branches/") + encodedComponent(branchId));
    co_await std::move(archiving);
}

QCoro::Task<> SyncService::archiveCustomer(QString customerId)
{
    auto archiving =
        authenticatedMap("DELETE", QStringLiteral("/api/v1/admin/customers/") + encodedComponent(customerId));
    co_await std::move(archiving);
}

QCoro::Task<> SyncService::archiveSupplier(QString supplierId)
{
    auto archiving =
        authenticatedMap("DELETE", QStringLiteral("/api/v1/purchasing/suppliers/") + encodedComponent(supplierId));
    co_await std::move(archiving);
}

// Posts the whole branch record, time zone included, to the branches collection.
QCoro::Task<> SyncService::confirmBranchTimeZoneChange(Branch branch)
{
    auto confirming = authenticatedMap("POST", QStringLiteral("/api/v1/admin/branches"),
                                       Json{{"id", toStdString(branch.id)},
                                            {"name", toStdString(branch.name)},
                                            {"address", toStdString(branch.address)},
                                            {"phone", toStdString(branch.phone)},
                                            {"active", branch.active},
                                            {"timeZone", toStdString(branch.timeZone)}});
    co_await std::move(confirming);
}

}  // namespace tessaly
