/*
 * Sends cloud requests whose answers may be size-capped, with a choice of how an expired session
 * is handled. downloadBytes resolves the device and base address, builds a GET request, wraps it
 * in a Sender from cappedSenderFor, and routes that sender through one of three session-repair
 * modes; sendRepairingOnce resends exactly once after refreshing the session on a 401.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "data/sync/capped_download.h"
#include "data/sync/cloud_session.h"
#include "data/sync/download_watch.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace tessaly {

QCoro::Task<HttpAnswer> SyncService::sendRepairingOnce(QString base, QString deviceId, Sender send)
{
    const QPointer<SyncService> self(this);
    // Captured before the send so the refresh is given the token this request actually carried,
    // even if the session's token changes while suspended.
    const QString sentToken = m_session.accessToken();
    auto sending = send();
    HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    if (answer.status != 401)
        co_return answer;
    auto refreshing = refreshSession(base, deviceId, sentToken);
    co_await std::move(refreshing);
    requireAlive(self);
    auto resending = send();
    co_return co_await std::move(resending);
}

SyncService::Sender SyncService::cappedSenderFor(CentralRequest request, qint64 maxBytes, DownloadWatch* watch)
{
    // The lambda may run twice when a 401 leads to a resend, so the HTTP request and its headers
    // are rebuilt on each call; the watch is held as a QPointer, so a watch destroyed in between
    // is passed on as null.
    return [this, request, maxBytes, watch = QPointer<DownloadWatch>(watch)] {
        HttpRequest http{
            request.method, QUrl(request.url),
            cloudHeaders(request.deviceId, request.idempotencyKey, request.json, request.sensitiveActionToken),
            request.body};
        return sendHttpCapped(*m_network, m_clock, std::move(http), request.timeout, maxBytes, watch.data());
    };
}

QCoro::Task<HttpAnswer> SyncService::downloadBytes(QString path, std::chrono::milliseconds timeout, qint64 maxBytes,
                                                   SessionRepair repair, DownloadWatch* watch)
{
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);

    CentralRequest request;
    request.method = "GET";
    request.url = base + path;
    request.deviceId = device;
    request.timeout = timeout;
    Sender send = cappedSenderFor(request, maxBytes, watch);
    // Once refreshes and resends after a 401 here, Transport hands the sender to sendWithSession,
    // and any other mode sends a single time with no repair.
    auto sending = repair == SessionRepair::Once        ? sendRepairingOnce(base, device, send)
                   : repair == SessionRepair::Transport ? sendWithSession(base, device, send)
                                                        : send();
    co_return co_await std::move(sending);
}

}  // namespace tessaly
