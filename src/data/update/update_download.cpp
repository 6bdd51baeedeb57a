/*
 * Reads a reply from the release host in bounded waits. awaitAnswerHead waits for the status and
 * headers, then nextBodyPiece is called again and again until it returns an empty piece. Each wait
 * has its own ReplyTimeout, and requireIntactReply turns a vanished reply into a cancellation.
 */
#include "data/update/update_download.h"

#include "data/sync/http_exchange.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tessaly {

namespace {

// A reply that ended without its whole body is a broken connection, not the end of the download.
void requireIntactReply(const QPointer<QNetworkReply>& reply)
{
    if (!reply)
        throwCancelled();
    if (!hasHttpStatus(*reply))
        throwTransportFailure(*reply);
    // Qt's codes below ContentAccessDenied are connection and proxy failures; HTTP error statuses
    // lie above it and are left to the caller.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
        throwTransportFailure(*reply);
}

}  // namespace

QCoro::Task<> awaitAnswerHead(QNetworkReply* reply, Clock& clock, std::chrono::milliseconds limit)
{
    const QPointer<QNetworkReply> watched(reply);
    const ReplyTimeout wait(clock, reply, limit);
    auto heading = waitForReply(reply, ReplyFinished | ReplyHeaders);
    co_await std::move(heading);
    if (wait.expired())
        throwTimeout(limit);
    requireIntactReply(watched);
}

// The gap is timed from this call, so it bounds the wait for this one piece. At most 1 MiB
// (1,048,576 bytes) is read, and a finished reply with nothing buffered yields an empty piece.
QCoro::Task<QByteArray> nextBodyPiece(QNetworkReply* reply, Clock& clock, std::chrono::milliseconds gap)
{
    const QPointer<QNetworkReply> watched(reply);
    const ReplyTimeout wait(clock, reply, gap);
    while (watched && watched->bytesAvailable() == 0 && !watched->isFinished()) {
        auto arriving = waitForReply(reply, ReplyFinished | ReplyData);
        co_await std::move(arriving);
    }
    if (wait.expired())
        throwTimeout(gap);
    requireIntactReply(watched);
    co_return watched->read(1024 * 1024);
}

qint64 announcedLength(const QNetworkReply& reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    // Gives -1 when the answer sent no Content-Length header.
    return length.isValid() ? length.toLongLong() : -1;
}

}  // namespace tessaly
