#include "data/sync/capped_download.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "data/sync/download_watch.h"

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
                                                        std::chrono::milliseconds timeout, qint64 maxBytes,
                                                        DownloadWatch* watch)
{
    const QPointer<QNetworkReply> watched(reply);
    const QPointer<DownloadWatch> progress(watch);
    ReplyTimeout limit(clock, reply, timeout);
    if (progress) {
        QObject::connect(progress.data(), &DownloadWatch::cancelRequested, reply, &QNetworkReply::abort);
        if (progress->isCancelled())
            reply->abort();
    }

    auto headers = waitForReply(reply, ReplyFinished | ReplyHeaders);
    co_await std::move(headers);
    QByteArray body;
    bool tooLarge = watched && announcesMoreThan(*reply, maxBytes);
    std::optional<qint64> announced;
    if (watched && reply->header(QNetworkRequest::ContentLengthHeader).isValid())
        announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    while (watched && !tooLarge) {
        body += reply->readAll();
        tooLarge = body.size() > maxBytes;
        if (progress && !progress->isCancelled())
            progress->report(body.size(), announced);
        if (tooLarge || reply->isFinished())
            break;
        auto more = waitForReply(reply, ReplyFinished | ReplyData);
        co_await std::move(more);
    }
    limit.disarm();
    if (limit.expired())
        throwTimeout(timeout);
    if (!watched || (progress && progress->isCancelled()))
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
                                       std::chrono::milliseconds timeout, qint64 maxBytes, DownloadWatch* watch)
{
    const ReplyHandle reply(startHttp(network, request));
    auto reading = readCappedAnswer(reply.get(), clock, timeout, maxBytes, watch);
    std::optional<HttpAnswer> answer = co_await std::move(reading);
    if (!answer)
        throw StateError(QStringLiteral("Unduhan dari server melebihi batas ukuran"));
    co_return std::move(*answer);
}

}  // namespace tessaly
