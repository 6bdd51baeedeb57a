/*
 * Builds the JSON bodies of the two sign-in requests that run before any session exists and sends
 * both through one shared POST helper, which turns any thrown failure into a reply without status.
 * Each request uses the client's own network manager and clock, so the client has to stay alive
 * until every task it started has finished.
 */
#include "startup/cloud_login.h"

#include "core/json.h"
#include "data/sync/http_exchange.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tessaly {

CloudLoginClient::CloudLoginClient(Clock& clock) : m_clock(clock), m_network(std::make_unique<QNetworkAccessManager>())
{
}

CloudLoginClient::~CloudLoginClient() = default;

QCoro::Task<AuthReply> CloudLoginClient::login(QString serverAddress, QString deviceId, QString userId, QString pin,
                                               std::chrono::milliseconds timeout)
{
    const Json body{{"userId", toStdString(userId)}, {"pin", toStdString(pin)}};
    // The reply from post is passed on unchanged, whatever its status or body.
    auto posting = post(serverAddress + QStringLiteral("/api/v1/auth/login"), deviceId, toJsonBytes(body), timeout);
    co_return co_await std::move(posting);
}

QCoro::Task<AuthReply> CloudLoginClient::bootstrapOwner(QString serverAddress, QString deviceId, QString userId,
                                                        QString name, QString pin, std::chrono::milliseconds timeout)
{
    const Json body{{"userId", toStdString(userId)}, {"name", toStdString(name)}, {"pin", toStdString(pin)}};
    auto posting = post(serverAddress + QStringLiteral("/api/v1/auth/bootstrap"), deviceId, toJsonBytes(body), timeout);
    co_return co_await std::move(posting);
}

QCoro::Task<AuthReply> CloudLoginClient::post(QString url, QString deviceId, QByteArray body,
                                              std::chrono::milliseconds timeout)
{
    // The device id goes out as UTF-8 in X-Tessaly-Device; no other header is added, since no
    // session token exists yet.
    HttpRequest request{"POST",
                        QUrl(url),
                        {{"Content-Type", "application/json"}, {"X-Tessaly-Device", deviceId.toUtf8()}},
                        std::move(body)};
    // Starts with no status and an empty body; only a received answer fills them, so a time-out or
    // a thrown network error returns a reply whose status is empty.
    AuthReply reply;
    try {
        auto sending = sendHttp(*m_network, m_clock, std::move(request), timeout);
        const HttpAnswer answer = co_await std::move(sending);
        reply.status = answer.status;
        reply.body = answer.body;
    } catch (const std::exception&) {
        // No answer: the caller decides by the missing status.
    }
    co_return reply;
}

}  // namespace tessaly
