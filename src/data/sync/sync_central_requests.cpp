#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "data/sync/capped_download.h"
#include "data/sync/cloud_session.h"

#include <QNetworkAccessManager>

namespace tessaly {

QCoro::Task<HttpAnswer> SyncService::sendRepairingOnce(QString base, QString deviceId, Sender send)
{
    const QPointer<SyncService> self(this);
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

SyncService::Sender SyncService::cappedSenderFor(CentralRequest request, qint64 maxBytes)
{
    return [this, request, maxBytes] {
        HttpRequest http{
            request.method, QUrl(request.url),
            cloudHeaders(request.deviceId, request.idempotencyKey, request.json, request.sensitiveActionToken),
            request.body};
        return sendHttpCapped(*m_network, m_clock, std::move(http), request.timeout, maxBytes);
    };
}

QCoro::Task<HttpAnswer> SyncService::downloadBytes(QString path, std::chrono::milliseconds timeout, qint64 maxBytes,
                                                   SessionRepair repair)
{
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);

    CentralRequest request;
    request.method = "GET";
    request.url = base + path;
    request.deviceId = device;
    request.timeout = timeout;
    Sender send = cappedSenderFor(request, maxBytes);
    auto sending = repair == SessionRepair::Once        ? sendRepairingOnce(base, device, send)
                   : repair == SessionRepair::Transport ? sendWithSession(base, device, send)
                                                        : send();
    co_return co_await std::move(sending);
}

}  // namespace tessaly
