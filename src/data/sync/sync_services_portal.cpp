/*
 * Gives SyncService its calls to the customer-portal and device-session endpoints. portalCall and
 * portalList first require a non-empty access token. They then await requestTarget for the device
 * and base URL, send a CentralRequest through sendWithSession, and turn bad statuses or malformed
 * JSON into StateError. The ticket, deletion, overview and release methods only build paths or
 * bodies and delegate to them. Image upload streams a file and reads only the reply status, and
 * the session methods go through the authenticated helpers instead.
 */
#include "core/app_error.h"
#include "core/async.h"
#include "core/json.h"
#include "data/sync/cloud_session.h"
#include "data/sync/http_exchange.h"
#include "data/sync/sync_image_transfer.h"
#include "data/sync/sync_paths.h"
#include "data/sync/sync_service.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Limit for each JSON portal exchange, passed as the last CentralRequest field.
constexpr auto kPortalTimeout = 15s;
// Longer limit for the ticket image upload, counted until the reply headers arrive.
constexpr auto kTicketImageAnswerTimeout = 45s;

const QString kSupportTicketsPath = QStringLiteral("/api/v1/portal/support-tickets");

QString portalFormatText()
{
    return QStringLiteral("Format layanan pelanggan tidak valid");
}

// Checks only that a token exists, not that it is still valid. It throws the caller's message
// before any network work starts.
void requirePortalSession(const CloudSession& session, const QString& refusal)
{
    if (session.accessToken().isEmpty())
        throw StateError(refusal);
}

QString portalSignInText()
{
    return QStringLiteral("Masuk saat online untuk membuka layanan pelanggan");
}

}  // namespace

QCoro::Task<Json> SyncService::portalMap(QByteArray method, QString path)
{
    return portalCall(std::move(method), std::move(path), std::nullopt);
}

QCoro::Task<Json> SyncService::portalMap(QByteArray method, QString path, Json body)
{
    return portalCall(std::move(method), std::move(path), std::move(body));
}

QCoro::Task<Json> SyncService::portalCall(QByteArray method, QString path, std::optional<Json> body)
{
    requirePortalSession(m_session, portalSignInText());
    // Taken before the first suspension, so requireAlive after the send can tell whether the
    // service was destroyed while the coroutine waited.
    const QPointer<SyncService> self(this);
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);

    // A fresh UUID is generated only when there is a body, so each POST carries a distinct key and
    // body-less calls carry none.
    std::optional<QString> key;
    if (body)
        key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Fields in order: upper-cased method, base plus path, device, key, body flag, empty field,
    // serialized body or empty bytes, timeout.
    const CentralRequest request{
        method.toUpper(), base + path, device, key, body.has_value(), {}, body ? toJsonBytes(*body) : QByteArray(),
        kPortalTimeout};
    auto sending = sendWithSession(base, device, senderFor(*m_network, request));
    const HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    // Any 2xx passes here, so a 201 from a create call is accepted.
    if (answer.status < 200 || answer.status > 299)
        throw StateError(
            QStringLiteral("Layanan pelanggan gagal (HTTP %1): %2").arg(answer.status).arg(answer.bodyForError()));
    Json decoded;
    // Parser failures become the same StateError as a non-object reply, so callers handle one
    // error type.
    try {
        decoded = parseJson(answer.body);
    } catch (const FormatError&) {
        throw StateError(portalFormatText());
    }
    // Only a top-level object is returned; a reply of [] is rejected.
    if (!decoded.is_object())
        throw StateError(portalFormatText());
    co_return decoded;
}

QCoro::Task<QList<Json>> SyncService::portalList(QString path)
{
    requirePortalSession(m_session, portalSignInText());
    const QPointer<SyncService> self(this);
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);

    const CentralRequest request{"GET", base + path, device, std::nullopt, false, {}, {}, kPortalTimeout};
    auto sending = sendWithSession(base, device, senderFor(*m_network, request));
    const HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    // Stricter than portalCall: only 200 counts as success for lists.
    if (answer.status != 200) {
        const QString body = answer.bodyForError().trimmed();
        QString failure = QStringLiteral("Layanan pelanggan gagal (HTTP %1)").arg(answer.status);
        // The separator is added only when the trimmed body has text, so an empty body gives just
        // the status message.
        if (!body.isEmpty())
            failure += QStringLiteral(": ") + body;
        throw StateError(failure);
    }
    // The body is copied into the lambda, so the worker thread decodes its own bytes while the
    // coroutine waits.
    auto decoding = runOffThread([body = answer.body] { return objectsOfJsonList(body, portalFormatText()); });
    co_return co_await std::move(decoding);
}

QCoro::Task<Json> SyncService::createSupportTicket(QString category, QString subject, QString description,
                                                   Json diagnostic, QString priority)
{
    Json body = Json::object();
    body["category"] = toStdString(category);
    body["subject"] = toStdString(subject);
    body["description"] = toStdString(description);
    // The diagnostic is sent as a JSON text string inside the body, not as a nested object.
    body["diagnosticJson"] = toStdString(toJsonText(diagnostic));
    body["priority"] = toStdString(priority);
    auto sending = portalMap("POST", kSupportTicketsPath, std::move(body));
    co_return co_await std::move(sending);
}

QCoro::Task<> SyncService::uploadSupportTicketImage(QString ticketId, QString path)
{
    requirePortalSession(m_session, QStringLiteral("Masuk saat online untuk mengirim gambar tiket"));
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);

    const QUrl target(base + kSupportTicketsPath + QLatin1Char('/') + encodedComponent(ticketId) +
                      QStringLiteral("/images"));
    const ReplyHandle reply(startStreamedFileUpload(*m_network, target, cloudHeaders(device), path));
    // Only the status is read: the exchange ends once the answer has begun.
    const ReplyTimeout limit(m_clock, reply.get(), kTicketImageAnswerTimeout);
    auto answering = waitForReply(reply.get(), ReplyHeaders);
    co_await std::move(answering);
    // Timeout is checked first, then a lost reply (cancellation), then a missing HTTP status
    // (transport failure), and only then the code.
    if (limit.expired())
        throwTimeout(kTicketImageAnswerTimeout);
    if (!reply)
        throwCancelled();
    if (!hasHttpStatus(*reply.get()))
        throwTransportFailure(*reply.get());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only 201 is success; a 200 from this endpoint is still reported as failure.
    if (status != 201)
        throw StateError(QStringLiteral("Gambar tiket gagal dikirim (HTTP %1)").arg(status));
}

QCoro::Task<Json> SyncService::requestAccountDeletion(QString contactEmail, QString reason)
{
    Json body = Json::object();
    body["contactEmail"] = toStdString(contactEmail);
    body["reason"] = toStdString(reason);
    auto sending = portalMap("POST", QStringLiteral("/api/v1/portal/account-deletion-requests"), std::move(body));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> SyncService::portalOverview()
{
    return portalMap("GET", QStringLiteral("/api/v1/portal/overview"));
}

QCoro::Task<QList<Json>> SyncService::supportTickets()
{
    return portalList(kSupportTicketsPath);
}

QCoro::Task<Json> SyncService::latestRelease()
{
    // Platform and channel are fixed in the query string.
    return portalMap("GET", QStringLiteral("/api/v1/portal/releases/latest?platform=WINDOWS&channel=STABLE"));
}

QCoro::Task<QList<Json>> SyncService::activeDeviceSessions()
{
    return authenticatedList(QStringLiteral("/api/v1/auth/sessions"));
}

// Goes through authenticatedMap, so the portal token check above is not applied here. The returned
// JSON is discarded and only errors reach the caller.
QCoro::Task<> SyncService::revokeDeviceSession(QString deviceId)
{
    auto revoking = authenticatedMap("DELETE", QStringLiteral("/api/v1/auth/sessions/") + encodedComponent(deviceId));
    co_await std::move(revoking);
}

}  // namespace tessaly
