/*
 * Uploads local picks of product, branch and party photos to the server and caches the server's
 * pictures of those records on the device. Upload passes read records from the database and skip
 * server references and cached copies. They prepare each pick into a temporary file with
 * preparePhotoAsset and send it through uploadMultipart, which retries once after a session
 * refresh on 401. Download passes accept only same-origin addresses under a known prefix, write
 * the picture into a folder under the application support directory, then point the record at it.
 * Party photos live in settings as a photo, a server base and a conflict flag per kind and id; a
 * 409 on upload sets the flag. Every coroutine calls requireAlive after each await before touching
 * members again.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/account_store.h"
#include "data/database/branch_store.h"
#include "data/database/local_database.h"
#include "data/database/party_store.h"
#include "data/database/product_store.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/connection.h"
#include "data/sync/cloud_session.h"
#include "data/sync/photo_asset.h"
#include "data/sync/sync_image_names.h"
#include "data/sync/sync_image_transfer.h"
#include "data/sync/sync_paths.h"
#include "domain/json_reading.h"
#include "platform/platform_services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <array>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kUploadTimeout = 30s;
constexpr auto kProductDownloadTimeout = 10s;
constexpr auto kAssetDownloadTimeout = 15s;
constexpr auto kPartyLookupTimeout = 10s;

// Each prefix ends in "/" because it is compared against path starts; party prefixes gain the kind
// and "_" in partyAssetPrefix.
const QString kProductImagePrefix = QStringLiteral("/api/v1/products/images/");
const QString kBranchAssetPrefix = QStringLiteral("/api/v1/admin/branch-assets/");
const QString kPartyAssetPrefix = QStringLiteral("/api/v1/admin/party-assets/");
const QString kProductFolder = QStringLiteral("product-images");
const QString kBranchFolder = QStringLiteral("branch-images");
const QString kPartyFolder = QStringLiteral("party-photos");
const QString kPhotoSyncErrorKey = QStringLiteral("last_photo_sync_error");
const std::array kPartyKinds = {QStringLiteral("customer"), QStringLiteral("supplier"), QStringLiteral("user")};

// Removes a temporary upload file however the upload ends.
class TemporaryFile {
public:
    explicit TemporaryFile(QString path) : m_path(std::move(path)) {}
    // Runs when the coroutine leaves the owning scope, on success or exception, so no prepared
    // upload file stays behind; if preparation never made the file, the remove simply fails.
    ~TemporaryFile() { QFile::remove(m_path); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The settings keys of a party photo.
struct PartyPhotoKeys {
    QString photo;
    QString base;
    QString conflict;

    // Kind "customer" and id "42" give "customer_photo_42", "customer_photo_base_42" and
    // "customer_photo_conflict_42".
    PartyPhotoKeys(const QString& kind, const QString& id)
        : photo(kind + QStringLiteral("_photo_") + id),
          base(kind + QStringLiteral("_photo_base_") + id),
          conflict(kind + QStringLiteral("_photo_conflict_") + id)
    {
    }
};

QString partyAssetPrefix(const QString& kind)
{
    // "customer" gives "/api/v1/admin/party-assets/customer_".
    return kPartyAssetPrefix + kind + QLatin1Char('_');
}

// A synced copy of the record's photo: named by the safe id, "-", the kind and "_".
bool isSyncedPartyCopy(const QString& kind, const QString& id, const QString& reference)
{
    // Matches the names built in uploadPartyPhoto and cacheRecordPicture: id "a b" and server
    // segment "user_x.jpg" give "a_b-user_x.jpg", which starts with "a_b-user_".
    return pictureFileName(reference).startsWith(safeRecordId(id) + QLatin1Char('-') + kind + QLatin1Char('_'));
}

// A photo setting that is a local pick of the record, not a server reference or a synced copy.
bool isPartyPhotoToUpload(const QString& kind, const QString& id, const QString& photo)
{
    return !photo.isEmpty() && !isServerPictureReference(photo) && !isSyncedPartyCopy(kind, id, photo);
}

// Every setting under a party photo key prefix (photo, base and conflict keys of all kinds), by key.
QHash<QString, QString> partyPhotoSettings(Connection& connection)
{
    QStringList conditions;
    QList<SqlValue> patterns;
    for (const QString& kind : kPartyKinds) {
        // One bound GLOB per kind, joined with OR; the trailing "*" also matches base and conflict
        // keys.
        conditions.append(QStringLiteral("key GLOB ?"));
        patterns.append(kind + QStringLiteral("_photo_*"));
    }
    QHash<QString, QString> settings;
    for (const Row& row : connection.query(
             QStringLiteral("SELECT key, value FROM settings WHERE ") + conditions.join(QStringLiteral(" OR ")),
             patterns))
        settings.insert(row.text(QStringLiteral("key")), row.text(QStringLiteral("value")));
    return settings;
}

// Whether any of the settings could be the photo of a record waiting for upload. Base and conflict keys read as
// photo keys of odd ids here, which at worst reads the party lists for nothing.
bool anyPartyPhotoToUpload(const QHash<QString, QString>& settings)
{
    for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting) {
        for (const QString& kind : kPartyKinds) {
            const QString prefix = kind + QStringLiteral("_photo_");
            if (setting.key().startsWith(prefix) &&
                isPartyPhotoToUpload(kind, setting.key().mid(prefix.size()), setting.value()))
                return true;
        }
    }
    return false;
}

// Active products with a picture reference, in catalogue order: the only ones that can hold a pick to upload.
QList<std::pair<QString, QString>> productPictureReferences(Connection& connection)
{
    QList<std::pair<QString, QString>> references;  // id, image path
    for (const Row& row : connection.query(
             QStringLiteral("SELECT id, image_path FROM products WHERE active = 1 AND image_path <> '' ORDER BY name")))
        references.append({row.text(QStringLiteral("id")), row.text(QStringLiteral("image_path"))});
    return references;
}

QString conflictText(const QString& kind, const QString& id)
{
    return QStringLiteral(
               "Foto %1 (%2) berubah di perangkat lain. Buka Edit dan pilih ulang foto yang ingin "
               "digunakan.")
        .arg(kind, id);
}

// A local pick waiting for upload: not a server reference, not a cached copy, and its file exists.
bool isLocalPickToUpload(const QString& reference, bool cached)
{
    // isFile is false for a missing path or a folder, so in the product and branch passes a pick
    // whose file is gone is skipped without an error.
    return !reference.isEmpty() && !isServerPictureReference(reference) && !cached && QFileInfo(reference).isFile();
}

QString uploadFailureText(const HttpAnswer& answer)
{
    QString message;
    try {
        // A body that is not JSON raises FormatError and falls back to the bare status text.
        const Json body = parseJson(answer.body);
        if (body.is_object()) {
            // A null "message" falls through to "error", so {"message":null,"error":"x"} uses "x".
            if (body.contains("message") && !body["message"].is_null())
                message = jsonText(body["message"]);
            else if (body.contains("error"))
                message = jsonTextOrEmpty(body["error"]);
        }
    } catch (const FormatError&) {
        message.clear();
    }
    if (message.isEmpty())
        return QStringLiteral("Unggah gagal (HTTP %1)").arg(answer.status);
    return QStringLiteral("%1 (HTTP %2)").arg(serverTextForError(message)).arg(answer.status);
}

QByteArray readUploadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("File tidak dapat dibaca: %1").arg(path));
    // Reads the whole file into memory; uploadMultipart calls this off the main thread.
    return file.readAll();
}

}  // namespace

QString SyncService::pictureFolder(const QString& name) const
{
    // Only the path is built; the subfolder itself is created later by mkpath or writePictureFile.
    const QString support = m_database.platform().applicationSupportDir();
    if (support.isEmpty())
        throw StateError(QStringLiteral("Folder data aplikasi tidak tersedia."));
    return QDir(support).filePath(name);
}

QString SyncService::temporaryFolder() const
{
    const QString temporary = m_database.platform().temporaryDir();
    if (temporary.isEmpty())
        throw StateError(QStringLiteral("Folder sementara tidak tersedia."));
    if (!QDir().mkpath(temporary))
        throw StateError(QStringLiteral("Folder sementara tidak dapat dibuat: %1").arg(temporary));
    return temporary;
}

QCoro::Task<std::optional<QString>> SyncService::linkedDeviceId()
{
    // The QPointer becomes null if the service is deleted while suspended; requireAlive after each
    // await stops before members are touched.
    const QPointer<SyncService> self(this);
    auto reading = deviceId();
    const QString device = co_await std::move(reading);
    requireAlive(self);
    // Linked means both a device id and a non-empty access token; without either, the upload and
    // cache passes return without work.
    if (device.isEmpty() || m_session.accessToken().isEmpty())
        co_return std::nullopt;
    co_return device;
}

QCoro::Task<std::optional<SyncService::LinkedServer>> SyncService::linkedServer()
{
    const QPointer<SyncService> self(this);
    auto linking = linkedDeviceId();
    const std::optional<QString> device = co_await std::move(linking);
    requireAlive(self);
    if (!device)
        co_return std::nullopt;
    auto addressReading = apiBaseUrl();
    const QString base = co_await std::move(addressReading);
    requireAlive(self);
    co_return LinkedServer{*device, base};
}

QString SyncService::productImageCacheFileName(const QString& productId, const QString& imageUrl)
{
    // The first 16 hex digits of the address's SHA-256 tie the name to that exact address: a
    // changed URL gives a new file, the same URL reuses it. Id "P/1" gives "P_1-<16
    // hex>-cloud.jpg", which isCachedProductPictureName accepts.
    const QByteArray digest = QCryptographicHash::hash(imageUrl.toUtf8(), QCryptographicHash::Sha256).toHex();
    return safeRecordId(productId) + QLatin1Char('-') + QString::fromLatin1(digest.left(16)) +
           QStringLiteral("-cloud.jpg");
}

std::optional<QUrl> SyncService::approvedProductImageUri(const QString& serverUrl, const QString& imageUrl)
{
    return sameOriginPictureUrl(serverUrl, imageUrl, kProductImagePrefix);
}

QCoro::Task<std::optional<QByteArray>> SyncService::downloadServerPicture(QUrl url, QString deviceId,
                                                                          std::chrono::milliseconds timeout)
{
    auto downloading = downloadPicture(*m_network, m_clock, std::move(url), cloudHeaders(deviceId), timeout);
    co_return co_await std::move(downloading);
}

QCoro::Task<Json> SyncService::uploadMultipart(FormFields fields, QString filePath, QString endpoint,
                                               HttpHeaders additionalHeaders)
{
    const QPointer<SyncService> self(this);
    auto addressReading = apiBaseUrl();
    const QString base = co_await std::move(addressReading);
    requireAlive(self);
    auto deviceReading = deviceId();
    const QString device = co_await std::move(deviceReading);
    requireAlive(self);
    if (device.isEmpty())
        throw StateError(
            QStringLiteral("Perangkat ini belum terhubung ke server pusat. Hubungkan perangkat ke "
                           "server terlebih dahulu untuk sinkronisasi."));

    // Reading the file and copying it into the body take long enough for a large file to stall the window.
    auto building = runOffThread([fields, filePath] {
        return buildMultipartBody(fields, QFileInfo(filePath).fileName(), readUploadFile(filePath));
    });
    const MultipartBody body = co_await std::move(building);
    requireAlive(self);
    // Headers are rebuilt on each call, so the retry after a refresh gets new ones with a fresh
    // UUID.
    const auto send = [&]() {
        HttpHeaders headers = cloudHeaders(device, newUuid());
        headers.prepend({"Content-Type", body.contentType});
        headers.append(additionalHeaders);
        return sendHttp(*m_network, m_clock, HttpRequest{"POST", QUrl(base + endpoint), headers, body.bytes},
                        kUploadTimeout);
    };

    // Read before sending, so the refresh is given the token that the rejected request actually
    // carried.
    const QString sentToken = m_session.accessToken();
    auto sending = send();
    HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    // Only one retry: a second 401 falls to the status check below and fails as an HTTP error.
    if (answer.status == 401) {
        auto refreshing = refreshSession(base, device, sentToken);
        co_await std::move(refreshing);
        requireAlive(self);
        auto resending = send();
        answer = co_await std::move(resending);
        requireAlive(self);
    }

    // Any non-2xx status throws; the text ends in "(HTTP <status>)", which uploadPartyPhoto
    // searches for "HTTP 409".
    if (answer.status < 200 || answer.status > 299)
        throw StateError(uploadFailureText(answer));
    // A 2xx answer with an empty body is a success and yields a default null Json.
    if (answer.body.isEmpty())
        co_return Json();
    const Json reply = parseJson(answer.body);
    if (!reply.is_object())
        throw StateError(QStringLiteral("Format respons server tidak valid"));
    co_return reply;
}

QCoro::Task<> SyncService::uploadPendingProductImages()
{
    const QPointer<SyncService> self(this);
    auto linking = linkedDeviceId();
    const bool linked = (co_await std::move(linking)).has_value();
    requireAlive(self);
    if (!linked)
        co_return;
    auto reading = m_database.run(productPictureReferences);
    const QList<std::pair<QString, QString>> products = co_await std::move(reading);
    requireAlive(self);

    for (const auto& [productId, imagePath] : products) {
        const QString reference = imagePath.trimmed();
        // Cached copies are known by their name pattern, so a product already pointing at a
        // downloaded picture is not sent back.
        if (!isLocalPickToUpload(reference, isCachedProductPictureName(pictureFileName(reference))))
            continue;
        // temporaryFolder is called for each product and may throw, ending the pass; the prepared
        // file is removed at the end of each iteration.
        const TemporaryFile upload(
            QDir(temporaryFolder()).filePath(QStringLiteral("product-upload-%1.jpg").arg(newUuid())));
        auto preparing = preparePhotoAsset(reference, upload.path());
        co_await std::move(preparing);
        requireAlive(self);
        // A failed upload throws out of the loop, so the remaining products wait for the next
        // pass.
        auto uploading = uploadMultipart({{QStringLiteral("productId"), productId}}, upload.path(),
                                         QStringLiteral("/api/v1/products/upload-image"));
        co_await std::move(uploading);
        requireAlive(self);
    }
}

QCoro::Task<> SyncService::uploadPendingBranchImages()
{
    const QPointer<SyncService> self(this);
    auto linking = linkedDeviceId();
    const bool linked = (co_await std::move(linking)).has_value();
    requireAlive(self);
    if (!linked)
        co_return;
    BranchStore store(m_database);
    auto reading = store.branches();
    const QList<Branch> branches = co_await std::move(reading);
    requireAlive(self);

    for (const Branch& branch : branches) {
        const QString reference = branch.imageUrl.trimmed();
        // A cached branch picture is recognised by a file name starting with the safe id and
        // "-branch_".
        const bool cached = pictureFileName(reference).startsWith(safeRecordId(branch.id) + QStringLiteral("-branch_"));
        if (!isLocalPickToUpload(reference, cached))
            continue;
        const TemporaryFile upload(
            QDir(temporaryFolder()).filePath(QStringLiteral("branch-upload-%1.jpg").arg(newUuid())));
        auto preparing = preparePhotoAsset(reference, upload.path());
        co_await std::move(preparing);
        requireAlive(self);
        // No form fields; the branch is named only by the endpoint path.
        auto uploading = uploadMultipart({}, upload.path(), kBranchAssetPrefix + encodedComponent(branch.id));
        co_await std::move(uploading);
        requireAlive(self);
    }
}

QCoro::Task<> SyncService::uploadPendingPartyImages()
{
    const QPointer<SyncService> self(this);
    auto linking = linkedDeviceId();
    const bool linked = (co_await std::move(linking)).has_value();
    requireAlive(self);
    if (!linked)
        co_return;

    auto readingPhotos = m_database.run(partyPhotoSettings);
    const QHash<QString, QString> photos = co_await std::move(readingPhotos);
    requireAlive(self);
    // The settings scan acts as a gate: the three party lists are read only when some photo
    // setting could need an upload.
    if (anyPartyPhotoToUpload(photos)) {
        QList<std::pair<QString, QString>> parties;  // kind, id
        PartyStore partyStore(m_database);
        auto readingCustomers = partyStore.customers();
        for (const Customer& customer : co_await std::move(readingCustomers))
            parties.append({QStringLiteral("customer"), customer.id});
        requireAlive(self);
        auto readingSuppliers = partyStore.suppliers();
        for (const Supplier& supplier : co_await std::move(readingSuppliers))
            parties.append({QStringLiteral("supplier"), supplier.id});
        requireAlive(self);
        AccountStore accounts(m_database);
        auto readingUsers = accounts.cashiers();
        for (const Cashier& user : co_await std::move(readingUsers))
            parties.append({QStringLiteral("user"), user.id});
        requireAlive(self);

        // Only records that still exist are considered; a photo setting whose customer, supplier
        // or cashier is gone is ignored.
        for (const auto& [kind, id] : std::as_const(parties)) {
            if (!isPartyPhotoToUpload(kind, id, photos.value(PartyPhotoKeys(kind, id).photo)))
                continue;
            // A failure here throws out of the pass and leaves uploadPartyPhoto's error setting in
            // place; the error is cleared below only when the whole pass completes.
            auto uploading = uploadPartyPhoto(kind, id);
            co_await std::move(uploading);
            requireAlive(self);
        }
    }
    SettingsStore settings(m_database);
    auto clearing = settings.saveSetting(kPhotoSyncErrorKey, QString());
    co_await std::move(clearing);
}

QCoro::Task<> SyncService::uploadPartyPhoto(QString kind, QString id)
{
    const QPointer<SyncService> self(this);
    SettingsStore settings(m_database);
    const PartyPhotoKeys keys(kind, id);
    auto photoReading = settings.setting(keys.photo);
    const QString photo = (co_await std::move(photoReading)).value_or(QString());
    requireAlive(self);
    // The setting is read afresh, so the check applies to what is stored now; a record without a
    // pick returns at once.
    if (!isPartyPhotoToUpload(kind, id, photo))
        co_return;

    auto conflictReading = settings.setting(keys.conflict);
    // Only the exact text "1" is a conflict; cleared keys hold an empty string.
    const bool conflict = (co_await std::move(conflictReading)) == QStringLiteral("1");
    requireAlive(self);
    // While the flag stands, every pass fails here for this record, until a successful cache in
    // cachePartyImages or a successful upload clears it.
    if (conflict)
        throw StateError(conflictText(kind, id));
    // Unlike the product and branch passes, a missing file is written to the error setting and
    // fails the pass.
    if (!QFileInfo(photo).isFile()) {
        const QString missing = QStringLiteral("Foto %1 belum tersedia di perangkat: %2").arg(kind, id);
        auto storing = settings.saveSetting(kPhotoSyncErrorKey, missing);
        co_await std::move(storing);
        throw StateError(missing);
    }

    // A co_await cannot appear inside a catch handler, so the exception is kept here and the
    // handling that needs awaits runs after the try.
    std::exception_ptr failure;
    // Emplaced only once the folder exists; the prepared file is then removed whenever the
    // coroutine ends.
    std::optional<TemporaryFile> upload;
    try {
        const QDir folder(pictureFolder(kPartyFolder));
        // Unlike the other passes, the prepared file goes into the party photo folder, where its
        // synced copy is also made.
        if (!folder.mkpath(QStringLiteral(".")))
            throw StateError(QStringLiteral("Folder gambar tidak dapat dibuat: %1").arg(folder.path()));
        upload.emplace(folder.filePath(QStringLiteral("upload-%1.jpg").arg(newUuid())));
        auto preparing = preparePhotoAsset(photo, upload->path());
        co_await std::move(preparing);
        requireAlive(self);
        auto baseReading = settings.setting(keys.base);
        const QString base = (co_await std::move(baseReading)).value_or(QString());
        requireAlive(self);

        const QString endpoint = kPartyAssetPrefix + kind + QLatin1Char('/') + encodedComponent(id);
        // The stored base, or "none" when empty, is sent as X-Photo-Base-Url; a 409 answer is
        // handled below as a conflict.
        auto uploading = uploadMultipart({}, upload->path(), endpoint,
                                         {{"X-Photo-Base-Url", base.isEmpty() ? QByteArray("none") : base.toUtf8()}});
        const Json reply = co_await std::move(uploading);
        requireAlive(self);
        const QString serverPath = jsonTextOrEmpty(jsonMember(reply, "imageUrl"));
        const std::optional<QString> segment = serverPathFileSegment(serverPath);
        // The reply must give a path under this kind's prefix with a usable last segment, e.g.
        // ".../party-assets/customer_ab.jpg" gives "customer_ab.jpg".
        if (!serverPath.startsWith(partyAssetPrefix(kind)) || !segment)
            throw StateError(QStringLiteral("Server tidak mengembalikan alamat foto %1.").arg(kind));

        const QString copy = folder.filePath(safeRecordId(id) + QLatin1Char('-') + *segment);
        // QFile::copy does not overwrite an existing file, so any older copy is removed first.
        QFile::remove(copy);
        if (!QFile::copy(upload->path(), copy))
            throw StateError(QStringLiteral("Foto tidak dapat disimpan: %1").arg(copy));
        // The photo key now names the synced copy, so isPartyPhotoToUpload treats the record as
        // done; the base becomes the server path and the conflict and error are cleared.
        for (const auto& [key, value] :
             {std::pair{keys.photo, copy}, std::pair{keys.base, serverPath}, std::pair{keys.conflict, QString()},
              std::pair{kPhotoSyncErrorKey, QString()}}) {
            auto storing = settings.saveSetting(key, value);
            co_await std::move(storing);
            requireAlive(self);
        }
        // Returning here skips the failure handling; the prepared upload file is removed as upload
        // leaves scope.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    requireAlive(self);

    QString failureText;
    try {
        // Rethrown only to turn the kept exception into text through errorText.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        failureText = errorText(error);
    }
    // A 409 is recognised by the "HTTP 409" that uploadFailureText puts into uploadMultipart's
    // error.
    if (failureText.contains(QLatin1String("HTTP 409"))) {
        try {
            // When the record is in the server's list, its current image_url becomes the stored
            // base.
            auto lookup = remotePartyPhotoUrl(kind, id);
            const std::optional<QString> current = co_await std::move(lookup);
            requireAlive(self);
            if (current) {
                auto storing = settings.saveSetting(keys.base, *current);
                co_await std::move(storing);
            }
        } catch (const std::exception&) {
            // The conflict is recorded all the same; the base follows with the next download.
        }
        requireAlive(self);
        auto flagging = settings.saveSetting(keys.conflict, QStringLiteral("1"));
        co_await std::move(flagging);
        requireAlive(self);
        // The caller then sees the conflict message in place of the raw HTTP error.
        failure = std::make_exception_ptr(StateError(conflictText(kind, id)));
        failureText = StateError(conflictText(kind, id)).toString();
    }
    // Every failure is recorded with kind and id before the kept exception is rethrown.
    auto storing =
        settings.saveSetting(kPhotoSyncErrorKey, QStringLiteral("Foto %1 (%2): %3").arg(kind, id, failureText));
    co_await std::move(storing);
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> SyncService::remotePartyPhotoUrl(QString kind, QString id)
{
    QString path;
    // Each kind has its own list endpoint; an unknown kind throws ArgumentError before any
    // request.
    if (kind == QLatin1String("customer"))
        path = QStringLiteral("/api/v1/admin/customers");
    else if (kind == QLatin1String("supplier"))
        path = QStringLiteral("/api/v1/purchasing/suppliers");
    else if (kind == QLatin1String("user"))
        path = QStringLiteral("/api/v1/admin/cashiers");
    else
        throw ArgumentError(QStringLiteral("Jenis foto tidak valid: %1").arg(kind));

    const QPointer<SyncService> self(this);
    auto addressReading = apiBaseUrl();
    const QString base = co_await std::move(addressReading);
    requireAlive(self);
    auto deviceReading = deviceId();
    const QString device = co_await std::move(deviceReading);
    requireAlive(self);
    const CentralRequest request{"GET", base + path, device, std::nullopt, false, {}, {}, kPartyLookupTimeout};
    const QString sentToken = m_session.accessToken();
    auto sending = sendCentral(*m_network, request);
    HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    if (answer.status == 401) {
        auto refreshing = refreshSession(base, device, sentToken);
        co_await std::move(refreshing);
        requireAlive(self);
        auto resending = sendCentral(*m_network, request);
        answer = co_await std::move(resending);
        requireAlive(self);
    }
    // A non-200 status, an unparseable body, a non-array body or a missing record all give nothing
    // rather than an error.
    if (answer.status != 200)
        co_return std::nullopt;
    Json list;
    try {
        list = parseJson(answer.body);
    } catch (const FormatError&) {
        co_return std::nullopt;
    }
    if (!list.is_array())
        co_return std::nullopt;
    for (const Json& row : list) {
        // The first object whose id text equals the record id wins; its image_url may be empty
        // text.
        if (row.is_object() && jsonTextOrEmpty(jsonMember(row, "id")) == id)
            co_return jsonTextOrEmpty(jsonMember(row, "image_url"));
    }
    co_return std::nullopt;
}

QCoro::Task<> SyncService::syncProductImages(QList<Json> rows)
{
    const QPointer<SyncService> self(this);
    try {
        auto linking = linkedServer();
        const std::optional<LinkedServer> server = co_await std::move(linking);
        requireAlive(self);
        if (!server)
            co_return;
        const QDir folder(pictureFolder(kProductFolder));
        ProductStore store(m_database);

        for (const Json& row : std::as_const(rows)) {
            const Json& address = jsonMember(row, "image_url");
            const Json& id = jsonMember(row, "id");
            // A row of another form ends the pass.
            if ((!address.is_null() && !address.is_string()) || (!id.is_null() && !id.is_string()))
                break;
            // A null id or address, or an empty address, skips only this row.
            if (address.is_null() || id.is_null() || address.get_ref<const std::string&>().empty())
                continue;
            const QString imageUrl = fromStdString(address.get<std::string>());
            const QString productId = fromStdString(id.get<std::string>());
            // Addresses on another origin or outside the product image path are skipped and never
            // downloaded.
            const std::optional<QUrl> approved = approvedProductImageUri(server->base, imageUrl);
            if (!approved)
                continue;
            // The inner try keeps one failed picture from stopping the rest of the rows.
            try {
                const QString target = folder.filePath(productImageCacheFileName(productId, imageUrl));
                // A file already under the address-derived name is reused, so an unchanged address
                // costs no download on later syncs.
                if (!QFileInfo::exists(target)) {
                    auto downloading = downloadServerPicture(*approved, server->deviceId, kProductDownloadTimeout);
                    const std::optional<QByteArray> picture = co_await std::move(downloading);
                    requireAlive(self);
                    if (picture)
                        writePictureFile(target, *picture);
                }
                // Checked again, so the product is updated only when the file is present, whether
                // found or just written; a failed download leaves it unchanged.
                if (QFileInfo::exists(target)) {
                    auto updating = store.updateProductImagePath(productId, target);
                    co_await std::move(updating);
                }
            } catch (const std::exception&) {
                // This picture is tried again by the next sync.
            }
            requireAlive(self);
        }
    } catch (const std::exception&) {
        // Pictures never hold up a sync.
    }
}

QCoro::Task<std::optional<QString>> SyncService::cacheRecordPicture(QString folder, QString base, QString deviceId,
                                                                    QString prefix, QString recordId, QString address)
{
    // The address must be same-origin under the prefix, and its last segment must be fit for a
    // file name.
    const std::optional<QUrl> approved = sameOriginPictureUrl(base, address, prefix);
    const std::optional<QString> segment = serverPathFileSegment(address);
    if (!approved || !segment)
        co_return std::nullopt;
    // Id "7" and "/api/v1/admin/branch-assets/branch_a.jpg" give "7-branch_a.jpg" in the folder.
    const QString target = QDir(folder).filePath(safeRecordId(recordId) + QLatin1Char('-') + *segment);
    // An existing file is reused; because the name comes from the server path, a new server path
    // gives a new file.
    if (QFileInfo::exists(target))
        co_return target;
    const QPointer<SyncService> self(this);
    auto downloading = downloadServerPicture(*approved, deviceId, kAssetDownloadTimeout);
    const std::optional<QByteArray> picture = co_await std::move(downloading);
    requireAlive(self);
    if (!picture)
        co_return std::nullopt;
    // A write failure throws out to the caller, and neither cacheBranchImages nor cachePartyImages
    // catches it.
    writePictureFile(target, *picture);
    co_return target;
}

QCoro::Task<> SyncService::cacheBranchImages(QList<Json> rows)
{
    const QPointer<SyncService> self(this);
    auto linking = linkedServer();
    const std::optional<LinkedServer> server = co_await std::move(linking);
    requireAlive(self);
    if (!server)
        co_return;
    const QString folder = pictureFolder(kBranchFolder);
    BranchStore store(m_database);

    for (const Json& row : std::as_const(rows)) {
        const QString id = jsonIdText(jsonMember(row, "id")).value_or(QString());
        const QString address = jsonTextOrEmpty(jsonMember(row, "image_url"));
        // Rows without an id, or with an address outside the branch asset prefix, are skipped
        // before any network work.
        if (id.isEmpty() || !address.startsWith(kBranchAssetPrefix))
            continue;
        auto caching = cacheRecordPicture(folder, server->base, server->deviceId, kBranchAssetPrefix, id, address);
        const std::optional<QString> target = co_await std::move(caching);
        requireAlive(self);
        if (!target)
            continue;
        auto updating = store.updateBranchImagePath(id, *target);
        co_await std::move(updating);
        requireAlive(self);
    }
}

QCoro::Task<> SyncService::cachePartyImages(QString kind, QList<Json> rows)
{
    const QPointer<SyncService> self(this);
    auto linking = linkedServer();
    const std::optional<LinkedServer> server = co_await std::move(linking);
    requireAlive(self);
    if (!server)
        co_return;
    const QString folder = pictureFolder(kPartyFolder);
    SettingsStore settings(m_database);

    for (const Json& row : std::as_const(rows)) {
        const QString id = jsonIdText(jsonMember(row, "id")).value_or(QString());
        const QString address = jsonTextOrEmpty(jsonMember(row, "image_url"));
        // The address must start with this kind's prefix, e.g. ".../party-assets/supplier_" for
        // kind "supplier".
        if (id.isEmpty() || !address.startsWith(partyAssetPrefix(kind)))
            continue;
        const PartyPhotoKeys keys(kind, id);
        auto photoReading = settings.setting(keys.photo);
        const QString photo = (co_await std::move(photoReading)).value_or(QString());
        requireAlive(self);
        // A local pick that the server does not hold yet is kept for its upload.
        if (isLocalPickToUpload(photo, isSyncedPartyCopy(kind, id, photo)))
            continue;
        auto caching = cacheRecordPicture(folder, server->base, server->deviceId, partyAssetPrefix(kind), id, address);
        const std::optional<QString> target = co_await std::move(caching);
        requireAlive(self);
        if (!target)
            continue;
        // The cached path becomes the photo and the server address the base, and the conflict flag
        // is cleared.
        for (const auto& [key, value] :
             {std::pair{keys.photo, *target}, std::pair{keys.base, address}, std::pair{keys.conflict, QString()}}) {
            auto storing = settings.saveSetting(key, value);
            co_await std::move(storing);
            requireAlive(self);
        }
    }
}

}  // namespace tessaly
