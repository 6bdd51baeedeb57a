#pragma once

#include "data/sync/http_exchange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessaly {

class Clock;

// The largest picture the image sync takes from the server: as large as a prepared photo or a company picture
// may be.
constexpr qint64 kMaxDownloadedPictureBytes = 5 * 1024 * 1024;

// A multipart/form-data body: one text part per field in the given order, then the part "file" with the file's
// name, content type application/octet-stream and its bytes.
struct MultipartBody {
    QByteArray contentType;  // multipart/form-data with the boundary
    QByteArray bytes;
};
MultipartBody buildMultipartBody(const QList<std::pair<QString, QString>>& fields, const QString& fileName,
                                 const QByteArray& fileBytes);

// Starts a multipart/form-data POST whose one part "file" (the file's name, application/octet-stream) is read from
// the file while it is sent, never held in memory whole. Fails with a StateError when the file cannot be opened.
QNetworkReply* startStreamedFileUpload(QNetworkAccessManager& network, const QUrl& url, const HttpHeaders& headers,
                                       const QString& filePath);

// Fetches a picture: a GET that follows no redirect, within the time-out for the whole answer, reading at most
// maxBytes of the body. The body when the server answers 200 with a body of 1 to maxBytes bytes; nothing for any
// other answer. A time-out or a broken connection fails as sendHttp does.
QCoro::Task<std::optional<QByteArray>> downloadPicture(QNetworkAccessManager& network, Clock& clock, QUrl url,
                                                       HttpHeaders headers, std::chrono::milliseconds timeout,
                                                       qint64 maxBytes = kMaxDownloadedPictureBytes);

// Writes the bytes to the path in one step (creating its folder): a failed write leaves no file behind.
void writePictureFile(const QString& path, const QByteArray& bytes);

}  // namespace tessaly
