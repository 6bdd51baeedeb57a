#pragma once

#include "data/sync/http_exchange.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessaly {

class Clock;
class DownloadWatch;

// Size limits of the files downloaded from the central server.
constexpr qint64 kMaxReportDownloadBytes = 50 * 1024 * 1024;
constexpr qint64 kMaxFileDownloadBytes = 10 * 1024 * 1024;

// Reads the answer of a started reply within the time-out for the whole answer, keeping at most maxBytes of its
// body. Nothing when the server sends (or announces) more: what was read is dropped, and the reply is left for its
// owner to abort. A time-out or a broken connection fails as sendHttp does. A watch, when given, is told of the
// bytes as they arrive, and its cancel aborts the reply, which then fails as a cancelled request.
QCoro::Task<std::optional<HttpAnswer>> readCappedAnswer(QNetworkReply* reply, Clock& clock,
                                                        std::chrono::milliseconds timeout, qint64 maxBytes,
                                                        DownloadWatch* watch = nullptr);

// sendHttp for a download: the time-out covers the whole answer and a body larger than maxBytes fails with
// "Unduhan dari server melebihi batas ukuran", whatever the status.
QCoro::Task<HttpAnswer> sendHttpCapped(QNetworkAccessManager& network, Clock& clock, HttpRequest request,
                                       std::chrono::milliseconds timeout, qint64 maxBytes,
                                       DownloadWatch* watch = nullptr);

}  // namespace tessaly
