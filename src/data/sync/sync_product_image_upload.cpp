/*
 * Uploads a product image file to the central server as a multipart POST and returns the address
 * the server gives for it. uploadProductImage reads the device record and base address, then
 * builds the body from the file and the product id. It sends the body with the device id, the
 * session token and a fresh idempotency key, and answeredImageUrl reads the answer. Every failure,
 * whether thrown or returned, ends as nothing; thrown ones also log a warning.
 */
#include "core/json.h"
#include "data/database/device_record.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_image_transfer.h"
#include "data/sync/sync_service.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kProductImageUploadTimeout = 30s;

// The address in a 200 answer: a non-empty text `imageUrl` of a JSON object.
std::optional<QString> answeredImageUrl(const HttpAnswer& answer)
{
    // Only status 200 is read; any other status, 201 included, gives nothing. A body that fails to
    // parse throws to the caller's catch.
    if (answer.status != 200)
        return std::nullopt;
    const Json reply = parseJson(answer.body);
    if (!reply.is_object() || !reply.contains("imageUrl") || !reply["imageUrl"].is_string())
        return std::nullopt;
    const QString address = fromStdString(reply["imageUrl"].get<std::string>());
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

}  // namespace

QCoro::Task<std::optional<QString>> SyncService::uploadProductImage(QString filePath, QString productId)
{
    const QPointer<SyncService> self(this);
    try {
        auto recordReading = readDeviceRecord(m_database);
        const DeviceRecord device = co_await std::move(recordReading);
        requireAlive(self);
        // An unlinked device, a missing id, or a path that is not a regular file gives nothing
        // before any request is made.
        if (device.deviceId.isEmpty() || !device.linked || !QFileInfo(filePath).isFile())
            co_return std::nullopt;
        auto addressReading = apiBaseUrl();
        const QString base = co_await std::move(addressReading);
        requireAlive(self);

        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        const MultipartBody body = buildMultipartBody({{QStringLiteral("productId"), productId}},
                                                      QFileInfo(filePath).fileName(), file.readAll());
        // The idempotency key is new on each call, so uploading the same file twice makes two
        // separate requests.
        const HttpHeaders headers{
            {"Content-Type", body.contentType},
            {"X-Tessaly-Device", device.deviceId.toUtf8()},
            {"X-User-Session", m_session.accessToken().toUtf8()},
            {"Idempotency-Key", "image-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8()},
        };
        auto sending = sendHttp(
            *m_network, m_clock,
            HttpRequest{"POST", QUrl(base + QStringLiteral("/api/v1/products/upload-image")), headers, body.bytes},
            kProductImageUploadTimeout);
        const HttpAnswer answer = co_await std::move(sending);
        co_return answeredImageUrl(answer);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Product image upload failed:" << errorText(error);
    } catch (...) {
        qWarning() << "Product image upload failed";
    }
    co_return std::nullopt;
}

}  // namespace tessaly
