#include "data/sync/capped_download.h"

#include "core/app_error.h"
#include "core/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tessaly {

namespace {

bool announcesMoreThan(const QNetworkReply& reply, qint64 maxBytes)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && length.toLongLong() > maxBytes;
}

}  // namespace

QCoro::Task<std::optional<HttpAnswer>> readCappedAnswer(QNetworkReply* reply, Clock& clock,
                                                        std::chrono::milliseconds timeout, qint64 maxBytes)
{
    const QPointer<QNetworkReply> watched(reply);
    ReplyTimeout limit(clock, reply, timeout);

    auto headers = waitForReply(reply, ReplyFinished | ReplyHeaders);
    co_await std::move(headers);
    QByteArray body;
    bool tooLarge = watched && announcesMoreThan(*reply, maxBytes);
    while (watched && !tooLarge) {
        body += reply->readAll();
        tooLarge = body.size() > maxBytes;
        if (tooLarge || reply->isFinished())
            break;
        auto more = waitForReply(reply, ReplyFinished | ReplyData);
        co_await std::move(more);
    }
    limit.disarm();
    if (limit.expired())
        throwTimeout(timeout);
    if (!watched)
        throwCancelled();
    // The owner of the reply aborts it.
    if (tooLarge)
        co_return std::nullopt;
    if (!hasHttpStatus(*reply))
        throwTransportFailure(*reply);
    // An answer whose body broke off is not an answer.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        throwTransportFailure(*reply);

    HttpAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        answer.headers.append({name, value});
    answer.body = std::move(body);
    co_return answer;
}

QCoro::Task<HttpAnswer> sendHttpCapped(QNetworkAccessManager& network, Clock& clock, HttpRequest request,
                                       std::chrono::milliseconds timeout, qint64 maxBytes)
{
    const ReplyHandle reply(startHttp(network, request));
    auto reading = readCappedAnswer(reply.get(), clock, timeout, maxBytes);
    std::optional<HttpAnswer> answer = co_await std::move(reading);
    if (!answer)
        throw StateError(QStringLiteral("Unduhan dari server melebihi batas ukuran"));
    co_return std::move(*answer);
}

}  // namespace tessaly
