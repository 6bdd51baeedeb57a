#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <chrono>

class QNetworkReply;

namespace tessaly {

class Clock;

// Waiting on a download from the release host, where a large body may take long as long as it keeps moving: the
// answer's status must come within one limit, and each piece of the body within another of the previous one.
// A wait that runs out aborts the reply and fails with a NetworkError containing "timeout"; a connection that
// cannot be made or breaks fails with one containing "connection".
struct PieceWaits {
    std::chrono::milliseconds answer;
    std::chrono::milliseconds gap;
};

// Waits for the status and headers of the reply.
QCoro::Task<> awaitAnswerHead(QNetworkReply* reply, Clock& clock, std::chrono::milliseconds limit);

// The next piece of the body; empty once the whole body has been read. Fails as described above.
QCoro::Task<QByteArray> nextBodyPiece(QNetworkReply* reply, Clock& clock, std::chrono::milliseconds gap);

// The length the answer announces, or -1.
qint64 announcedLength(const QNetworkReply& reply);

}  // namespace tessaly
