/*
 * Moves picture bytes between the program and the server. It builds multipart bodies in memory,
 * starts multipart uploads that stream from a file, and fetches a picture under a size cap and
 * time-out. It also writes a downloaded picture to disk in one step. Both upload helpers escape
 * part names through dispositionText. A streamed upload hands the file and multipart objects to
 * the reply, so the caller only handles the returned QNetworkReply.
 */
#include "data/sync/sync_image_transfer.h"

#include "core/app_error.h"
#include "data/sync/capped_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUuid>

#include <memory>

namespace tessaly {

namespace {

// Quotes and line breaks in a part's name or file name, encoded as browsers do.
QByteArray dispositionText(const QString& text)
{
    QByteArray encoded = text.toUtf8();
    // CRLF is replaced first so it becomes one "%0D%0A" rather than two; lone CR and LF follow,
    // then '"' becomes "%22", so 'a"b' is sent as a%22b.
    encoded.replace("\r\n", "%0D%0A").replace('\r', "%0D%0A").replace('\n', "%0D%0A").replace('"', "%22");
    return encoded;
}

}  // namespace

MultipartBody buildMultipartBody(const QList<std::pair<QString, QString>>& fields, const QString& fileName,
                                 const QByteArray& fileBytes)
{
    // A fresh boundary per body; Id128 writes the UUID as 32 hex digits without braces or hyphens,
    // so the boundary holds only plain token characters.
    const QByteArray boundary = "tessaly-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray body;
    for (const auto& [name, value] : fields) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + dispositionText(name) + "\"\r\n\r\n";
        // Values go out as raw UTF-8; only names and the file name pass through dispositionText.
        body += value.toUtf8() + "\r\n";
    }
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + dispositionText(fileName) + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += fileBytes + "\r\n";
    // The closing delimiter carries the trailing "--" that ends the body.
    body += "--" + boundary + "--\r\n";
    return {"multipart/form-data; boundary=" + boundary, body};
}

QNetworkReply* startStreamedFileUpload(QNetworkAccessManager& network, const QUrl& url, const HttpHeaders& headers,
                                       const QString& filePath)
{
    // Held by unique_ptr so the file is freed if open fails and the StateError is thrown.
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("File tidak dapat dibaca: ") + QFileInfo(filePath).fileName());
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + dispositionText(QFileInfo(filePath).fileName()) + '"');
    part.setRawHeader("Content-Type", "application/octet-stream");
    part.setBodyDevice(file.get());
    // The pointer is released only after setBodyDevice; from then on the multipart's deletion also
    // deletes the file.
    file.release()->setParent(multipart.get());
    multipart->append(part);

    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = network.post(request, multipart.get());
    // The multipart must outlive the transfer; parenting it to the reply ties its deletion to the
    // reply, which the caller owns.
    multipart.release()->setParent(reply);
    return reply;
}

QCoro::Task<std::optional<QByteArray>> downloadPicture(QNetworkAccessManager& network, Clock& clock, QUrl url,
                                                       HttpHeaders headers, std::chrono::milliseconds timeout,
                                                       qint64 maxBytes)
{
    QNetworkRequest target(url);
    for (const auto& [name, value] : headers)
        target.setRawHeader(name, value);
    // A redirect could lead to another host: it counts as a refusal.
    target.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const ReplyHandle reply(network.get(target));
    auto reading = readCappedAnswer(reply.get(), clock, timeout, maxBytes);
    const std::optional<HttpAnswer> answer = co_await std::move(reading);
    // No answer, any status other than 200 (a 302 redirect included) or an empty body all give
    // nothing.
    if (!answer || answer->status != 200 || answer->body.isEmpty())
        co_return std::nullopt;
    co_return answer->body;
}

void writePictureFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also returns true when the folder already exists.
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Folder gambar tidak dapat dibuat: %1").arg(folder));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, short write or commit leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Gambar tidak dapat disimpan: %1").arg(path));
}

}  // namespace tessaly
