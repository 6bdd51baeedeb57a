#pragma once

#include "core/app_error.h"
#include "core/json.h"
#include "core/row.h"
#include "core/timestamp.h"
#include "data/sync/http_exchange.h"
#include "domain/master_data.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace tessaly {

class Clock;
class CloudSession;
class LocalDatabase;
struct ServerMasterDataLists;

// A two-way sync sent part of the outbox but changes stay queued, so nothing was pulled.
class SyncBacklogRemaining : public StateError {
public:
    SyncBacklogRemaining(int sent, qint64 remaining);

    int sent() const { return m_sent; }
    qint64 remaining() const { return m_remaining; }

private:
    int m_sent;
    qint64 m_remaining;
};

// Gives this installation's device identifier (empty when the device is not linked to the server).
using DeviceIdSource = std::function<QCoro::Task<QString>()>;

// The one client of the central server. Every request goes through the transport rules here: the address read
// from the settings on every call, the device and session headers, idempotency keys, time-outs by kind of call,
// one repair of a 401 through the session's single-flight renewal, the server's rate limit, and the error texts
// that callers branch on.
class SyncService : public QObject {
    Q_OBJECT

public:
    SyncService(LocalDatabase& database, CloudSession& session, DeviceIdSource deviceId, Clock& clock,
                QObject* parent = nullptr);
    ~SyncService() override;

    // ---- transport ----

    // The server address from the settings, read again for every call.
    QCoro::Task<QString> apiBaseUrl();

    // The session's headers plus X-Idempotency-Key (with a key) and X-Sensitive-Action-Token (when not empty).
    HttpHeaders cloudHeaders(const QString& deviceId, const std::optional<QString>& idempotencyKey = std::nullopt,
                             bool json = false, const QString& sensitiveActionToken = {}) const;

    // A JSON object from the server: every non-GET request carries the given key or a new UUID v4; 15 s for the
    // whole answer; a 401 is repaired once.
    QCoro::Task<Json> authenticatedMap(QByteArray method, QString path);
    QCoro::Task<Json> authenticatedMap(QByteArray method, QString path, Json body, QString idempotencyKey = {},
                                       QString sensitiveActionToken = {});
    // The JSON objects of a list answer, in order; 15 s for the whole answer; a 401 is repaired once.
    QCoro::Task<QList<Json>> authenticatedList(QString path);

    // The server answers its health check with status UP within 5 s. Never fails.
    QCoro::Task<bool> checkConnection();

    // "sync-" + the unpadded base64url SHA-256 of the text's UTF-8 bytes: the idempotency key of content that is
    // sent repeatedly.
    static QString stableSyncKey(const QString& text);

    // A failure after which a write may be queued for later: no connection, a time-out, HTTP 429 or 5xx.
    static bool isRetryableOfflineError(const std::exception& error);
    static bool isRetryableOfflineError(const QString& errorText);

    // Fails with the rate-limit text while the server's last 429 still holds.
    void checkRateLimit() const;
    // Takes the rate limit from a 429 answer's Retry-After (whole seconds, else 60; clamped to 1..120).
    void respectRateLimit(const HttpAnswer& answer);

    // ---- outbox push ----

    // Sends the next batch of pending outbox rows (or the pending upload of one sale) and marks each synced or
    // failed. Returns the number of rows the server accepted.
    QCoro::Task<int> syncPending(std::optional<QString> saleId = std::nullopt);

    // ---- two-way sync ----

    // Pushes the outbox (at most 20 passes), then, only when nothing is left waiting, takes the server's master
    // data, purchases and audit trail into the local database. Returns the outbox rows the server accepted; fails
    // with SyncBacklogRemaining or the waiting text when rows stay queued.
    QCoro::Task<int> syncTwoWay(QString branchId, bool includeAudit = true);

    // ---- audit trail ----

    // Uploads the waiting audit rows and, unless uploadOnly, pulls the server's trail from the stored position.
    // Keeps the failure's text (empty after success) in the setting last_audit_sync_error.
    QCoro::Task<> syncAuditEvents(bool uploadOnly = false);
    // A server receipt time as an instant: a number or digits are milliseconds since 1970, other text is
    // ISO-8601 (UTC when it has no zone); nothing when empty or unreadable.
    static std::optional<Timestamp> parseRemoteAuditReceivedAt(const Json& value);

    // ---- pictures ----

    // Caches the server's product pictures (rows with `id` and `image_url`) and points each product at its cached
    // copy. Only on a linked installation with a signed-in session. Never fails.
    QCoro::Task<> syncProductImages(QList<Json> rows);
    // The safe id, "-", the first 16 hex digits of the SHA-256 of the address and "-cloud.jpg".
    static QString productImageCacheFileName(const QString& productId, const QString& imageUrl);
    // The address to download a product picture from: on the server's origin, below /api/v1/products/images/.
    static std::optional<QUrl> approvedProductImageUri(const QString& serverUrl, const QString& imageUrl);

    // ---- company profile ----

    // Takes the server's profile into the local database (its pictures as cached copies) and returns what is now
    // stored; pushes the local profile when the server has none. Without a session: the local profile.
    QCoro::Task<std::optional<CompanyProfile>> syncCompanyProfile();
    // Pushes the outbox, then uploads the profile's local logo and QRIS files.
    QCoro::Task<> uploadCompanyAssets(CompanyProfile profile);

    // The server's purchase orders.
    QCoro::Task<QList<Json>> purchaseOrders();

    // The sale upload with its total, checkout total, paid and change re-derived from its lines; the same text
    // when the payload does not have the expected form. A discount, tax or paid that is not a number fails.
    static QString normalizeSalePayload(const QString& payload);
    // Not a JSON object, or no `id` that is a non-blank text.
    static bool isLegacyCashTransactionWithoutId(const QString& payload);
    // A finance path that earlier versions queued and that must not be replayed blindly.
    static bool isLegacyUnsafeFinancialWriteQueue(const QString& endpoint);
    // The text a row of a kind that is not sent is failed with locally, or nothing when the row may be sent.
    static std::optional<QString> localPushRefusal(const QString& method, const QString& endpoint,
                                                   const QString& payload);

private:
    using Sender = std::function<QCoro::Task<HttpAnswer>()>;

    // One request to the central server, its headers built from the session at the moment it is sent.
    struct CentralRequest {
        QByteArray method;
        QString url;
        QString deviceId;
        std::optional<QString> idempotencyKey;
        bool json = false;
        QString sensitiveActionToken;
        QByteArray body;
        std::chrono::milliseconds timeout{};
        TimeoutScope scope = TimeoutScope::WholeAnswer;
    };
    struct PushRun;

    LocalDatabase& m_database;
    CloudSession& m_session;
    DeviceIdSource m_deviceId;
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<Timestamp> m_rateLimitUntil;
    // Where pictures live; the operating system's folders when null.

    // After an await: the service may have been destroyed meanwhile (the window closed).
    static void requireAlive(const QPointer<SyncService>& self);
    QCoro::Task<QString> deviceId();
    QCoro::Task<Json> mapCall(QByteArray method, QString path, std::optional<Json> body, QString idempotencyKey,
                              QString sensitiveActionToken);
    QCoro::Task<HttpAnswer> sendCentral(QNetworkAccessManager& network, CentralRequest request);
    Sender senderFor(QNetworkAccessManager& network, CentralRequest request);
    // Sends; after a 401 renews the session and sends again (a third time when another task renewed it
    // meanwhile); a 401 after that fails with the "tidak dapat dipulihkan" text.
    QCoro::Task<HttpAnswer> sendWithSession(QString base, QString deviceId, Sender send, bool retryUnauthorized = true);
    // Renews the session after a 401 or fails with the transport's session texts.
    QCoro::Task<> refreshSession(QString base, QString deviceId, QString failingToken);
    QCoro::Task<HttpAnswer> authorizeWithProbe(QString base, QString deviceId, CentralRequest request);

    struct RowOutcome;
    // Sends one row and marks it; a failure while handling it fails that row only.
    QCoro::Task<int> pushRow(PushRun& run, Row row);
    QCoro::Task<RowOutcome> sendRow(PushRun& run, Row row);
    // The batch as one bulk request when it consists of new customers only; nothing when the server has no bulk
    // endpoint.
    QCoro::Task<std::optional<int>> pushCustomersInBulk(PushRun& run, QList<Row> batch);
    QCoro::Task<bool> hasLocalVoucherSale(QString saleId);
    QCoro::Task<bool> purchaseOrderAlreadyReceived(QString payload);
    // Work of other parts of the local database that the push starts.
    QCoro::Task<> rekeyImportedCustomers();
    QCoro::Task<> markLocalPurchaseOrderDraftSent(QString purchaseOrderId);

    // A server list for the two-way pull: 10 s, a 401 repaired once, the rate-limit rule, the path in the
    // rejection text.
    QCoro::Task<QList<Json>> fetchServerList(QString base, QString deviceId, QString path);
    // The six master-data lists, requested together; all of them or the first failure.
    QCoro::Task<ServerMasterDataLists> fetchMasterDataLists(QString base, QString deviceId, QString branchId);
    QCoro::Task<> pullRemotePurchases(QString base, QString deviceId);
    // syncAuditEvents(uploadOnly) with its failure swallowed.
    QCoro::Task<> uploadAuditQuietly();
    // Picture and company-profile steps of the two-way sync.
    QCoro::Task<> uploadLocalPicturesStep();
    QCoro::Task<> cacheServerPicturesStep(const ServerMasterDataLists& lists);
    QCoro::Task<> syncCompanyProfileStep();
    QCoro::Task<> uploadPendingPartyImagesStep();

    // ---- pictures ----

    using FormFields = QList<std::pair<QString, QString>>;
    // One multipart POST of the fields and the file to the endpoint (30 s for the whole answer; a 401
    // renewed once, each attempt with a new idempotency key). The answer object, or null for an empty answer.
    QCoro::Task<Json> uploadMultipart(FormFields fields, QString filePath, QString endpoint,
                                      HttpHeaders additionalHeaders = {});
    // A device identifier is present and the session is signed in; the identifier, or nothing.
    QCoro::Task<std::optional<QString>> linkedDeviceId();
    // The linked device and the server's address, or nothing when the device is not linked (see linkedDeviceId).
    struct LinkedServer {
        QString deviceId;
        QString base;
    };
    QCoro::Task<std::optional<LinkedServer>> linkedServer();
    // The folder below the application-support folder (not created here).
    QString pictureFolder(const QString& name) const;
    QString temporaryFolder() const;
    // The picture's bytes, or nothing when the server refused it (status, empty or too large).
    QCoro::Task<std::optional<QByteArray>> downloadServerPicture(QUrl url, QString deviceId,
                                                                 std::chrono::milliseconds timeout);

    QCoro::Task<> uploadPendingProductImages();
    QCoro::Task<> uploadPendingBranchImages();
    QCoro::Task<> uploadPendingPartyImages();
    QCoro::Task<> uploadPartyPhoto(QString kind, QString id);
    QCoro::Task<std::optional<QString>> remotePartyPhotoUrl(QString kind, QString id);
    // The cached copy of a branch or party picture below the folder, downloaded when missing; nothing when the
    // address is not the server's or the download is refused.
    QCoro::Task<std::optional<QString>> cacheRecordPicture(QString folder, QString base, QString deviceId,
                                                           QString prefix, QString recordId, QString address);
    QCoro::Task<> cacheBranchImages(QList<Json> rows);
    QCoro::Task<> cachePartyImages(QString kind, QList<Json> rows);
    // The local copy of a company picture, or nothing when the address is not approved or the server refuses it.
    QCoro::Task<std::optional<QString>> cacheCompanyAsset(QString url, QString kind);

    struct AuditUpload;
    QCoro::Task<> uploadAuditEvents();
    // True when the server took the bulk; false when the events must go singly.
    QCoro::Task<bool> uploadAuditBulk(QString base, QString deviceId, QList<AuditUpload> events);
    QCoro::Task<> uploadAuditSingly(QList<AuditUpload> events);
    QCoro::Task<> pullAuditEvents();
};

}  // namespace tessaly
