#include "data/sync/capped_download.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/sync/download_watch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tessaly {

namespace {

constexpr qint64 kDownloadPieceBytes = 1024 * 1024;

// Room for a body of the announced size, its memory touched on the pool: touching fresh memory is what costs, so
// the window's thread only copies into it.
QCoro::Task<QByteArray> roomFor(qint64 size)
{
    auto preparing = runOffThread([size] {
        QByteArray room(size, '\0');
        room.resize(0);
        return room;
    });
    co_return co_await std::move(preparing);
}

// Reads what the reply holds straight into the body, so its bytes are copied once.
void appendAvailable(QNetworkReply& reply, QByteArray& body)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype end = body.size();
    body.resize(end + available);
    const qint64 read = reply.read(body.data() + end, available);
    body.resize(end + std::max<qint64>(read, 0));
}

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
    // Qt holds no more than this unread, so each read is a piece the window's thread barely notices.
    reply->setReadBufferSize(kDownloadPieceBytes);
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
    if (announced && *announced > 0 && !tooLarge) {
        auto preparing = roomFor(*announced);
        body = co_await std::move(preparing);
    }
    while (watched && !tooLarge) {
        appendAvailable(*reply, body);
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
