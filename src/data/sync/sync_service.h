#pragma once

#include "core/app_error.h"
#include "core/json.h"
#include "core/row.h"
#include "core/timestamp.h"
#include "data/sync/http_exchange.h"
#include "data/sync/sync_paths.h"
#include "domain/master_data.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QDate;
class QNetworkAccessManager;

namespace tessaly {

class Clock;
class CloudSession;
class DownloadWatch;
class LocalDatabase;
struct OfflineSale;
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

    // Tells the server which program this device runs (POST /api/v1/devices/heartbeat, 8 s, a 401 repaired once,
    // no idempotency key): the shown version up to its first "+" and the build number. Only a linked device with a
    // server session sends it. The answer object of a 200; an empty object for anything else. Never fails.
    QCoro::Task<Json> reportDeviceHeartbeat(QString shownVersion, qint64 buildNumber, QString deviceName);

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
    // The server's business record behind one of its audit events (the id as one path segment; 15 s): the
    // answer's object, empty for an empty answer.
    QCoro::Task<Json> auditContext(QString auditId);
    // A server receipt time as an instant: a number or digits are milliseconds since 1970, other text is
    // ISO-8601 (UTC when it has no zone); nothing when empty or unreadable.
    static std::optional<Timestamp> parseRemoteAuditReceivedAt(const Json& value);

    // ---- pictures ----

    // Caches the server's product pictures (rows with `id` and `image_url`) and points each product at its cached
    // copy. Only on a linked installation with a signed-in session. Never fails.
    QCoro::Task<> syncProductImages(QList<Json> rows);
    // Uploads a product's picture chosen in the product dialog (multipart, key "image-" + a new UUID, 30 s) and
    // returns the server's image address; nothing on an unlinked installation, a missing file, or any refusal or
    // failure. Never fails.
    QCoro::Task<std::optional<QString>> uploadProductImage(QString filePath, QString productId);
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

    // ---- selling (central operations of the checkout and the history) ----

    // The price the server's rules give a line, in whole rupiah (halves away from zero). Fails with "Harga dari
    // server tidak valid" for a missing, non-numeric or negative price.
    QCoro::Task<qint64> resolveCheckoutPrice(QString productId, QString branchId, std::optional<QString> customerId,
                                             double quantity);
    // Claims the sale's promotion; a repeated claim of the same sale carries the same key.
    QCoro::Task<> reserveSalePromotion(OfflineSale sale, QString cashierId);
    QCoro::Task<> cancelSalePromotionReservation(QString transactionId);
    // Claims the sale's voucher, after parking its release in the outbox (kept when the claim fails).
    QCoro::Task<> reserveSaleVoucher(OfflineSale sale, QString cashierId);
    // True when the voucher was released, or belongs to a sale recorded here and stays claimed; false when the
    // server could not be reached and the release waits in the outbox.
    QCoro::Task<bool> cancelSaleVoucher(QString transactionId);
    // The voucher's discount in whole rupiah (fraction cut off).
    QCoro::Task<qint64> quoteSaleVoucher(QString customerId, QString code, qint64 subtotal);
    // body: transactionId, approverId, approverPin, discountAmount, subtotal, reason (trimmed).
    QCoro::Task<Json> approveSaleDiscount(Json body);
    QCoro::Task<Json> voidCentralSale(QString saleId, QString actorId, QString reason, QString sensitiveActionToken);
    QCoro::Task<Json> centralSaleStatus(QString saleId);
    QCoro::Task<QList<Json>> pendingProviderRefunds();
    QCoro::Task<Json> settleProviderRefund(QString returnId, QString providerReference, QString sensitiveActionToken);
    // Every central sale, 200 a page (by offset until the server gives a cursor, then by cursor), all or nothing.
    // Only with a cloud link.
    QCoro::Task<QList<Json>> serverSales();

    // ---- finance, operations and commercial ----

    // Generic readers and writers below /api/v1/financial, /api/v1/operations and /api/v1/commercial; the
    // sub-path is appended unchanged, its ids and query already encoded by the caller. A write that may wait for
    // the server is queued in the outbox when the server cannot be reached; the writers then answer
    // {"status":"pending","offline":true} and financialAction false.
    QCoro::Task<Json> financialMap(QString path);
    QCoro::Task<QList<Json>> financialList(QString path);
    // A POST without a body, the parameters as its query. True when done, false when queued.
    QCoro::Task<bool> financialAction(QString path, QueryParameters query = {});
    QCoro::Task<Json> financialWrite(QString path, Json body, QString sensitiveActionToken = {});
    QCoro::Task<Json> operationsMap(QString path);
    QCoro::Task<QList<Json>> operationsList(QString path);
    // Never queued.
    QCoro::Task<Json> operationsWrite(QString path, Json body, QString idempotencyKey = {},
                                      QString sensitiveActionToken = {});
    QCoro::Task<QList<Json>> commercialList(QString path);
    // A caller that resends a request it may have sent before gives that request's idempotency key.
    QCoro::Task<Json> commercialWrite(QString path, Json body, QString idempotencyKey = {});

    QCoro::Task<QList<Json>> notifications();
    QCoro::Task<Json> acknowledgeNotification(QString notificationId);
    QCoro::Task<Json> assignNotification(QString notificationId, QString assignedTo);
    QCoro::Task<QList<Json>> pricingRules();
    QCoro::Task<Json> createPricingRule(Json rule, QString sensitiveActionToken = {});
    QCoro::Task<Json> decidePricingRule(QString ruleId, QString decision, QString note, QString sensitiveActionToken);
    QCoro::Task<> releasePromotionReservation(QString reservationId, QString reason);

    // Report filters by name, each with its values, in the order they are sent.
    using ReportFilters = QList<std::pair<QString, QStringList>>;
    // The bytes of a central report (at most 50 MiB). language is the interface's language code. A watch, when
    // given, is told of the bytes as they arrive and can end the download.
    QCoro::Task<QByteArray> downloadOperationsReport(QString report, QString format, QString branchId,
                                                     ReportFilters filters, QDate startDate, QDate endDate,
                                                     QString language, QString partyId = {},
                                                     DownloadWatch* watch = nullptr);
    QCoro::Task<QByteArray> downloadClosingReceipt(QString closingId, QString language);
    QCoro::Task<QByteArray> downloadSalesReportReceipt(QDate startDate, QDate endDate, QString language);
    // The stored receipt's path on the server.
    QCoro::Task<QString> uploadExpenseReceipt(QString filePath);
    // The receipt's bytes; only paths of stored expense receipts are fetched.
    QCoro::Task<QByteArray> downloadExpenseReceipt(QString receiptPath);

    // ---- purchasing and stock ----

    // Refused before any request when the order's value exceeds its approvalLimit. An answer lost on the way
    // counts as done when the server's order list holds the order.
    QCoro::Task<> createPurchaseOrder(Json order);
    QCoro::Task<QList<Json>> purchaseOrderItems(QString orderId);
    QCoro::Task<> submitPurchaseOrder(QString orderId);
    QCoro::Task<> approvePurchaseOrder(QString orderId, qint64 expectedSequenceNo);
    QCoro::Task<> sendPurchaseOrder(QString orderId);
    QCoro::Task<> receivePurchaseOrder(QString orderId, Json receipt);
    QCoro::Task<Json> revisePurchaseOrder(QString orderId, QString reason, QString requestId);
    QCoro::Task<Json> purchaseOrderMatching(QString orderId);
    QCoro::Task<Json> createSupplierApprovalLink(QString orderId);
    QCoro::Task<> updatePurchaseOrderSignatories(QString orderId, Json signatories);
    // An asset left out is sent as null.
    QCoro::Task<> assignPurchaseSecureAssets(QString orderId, std::optional<QString> approvedSignatureAssetId,
                                             std::optional<QString> companyStampAssetId);
    QCoro::Task<QList<Json>> purchaseSecureAssets();
    // kind: SIGNATURE or STAMP (any case). The answer object, empty for an empty answer.
    QCoro::Task<Json> uploadPurchaseSecureAsset(QString kind, QString filePath);
    // The asset's bytes (at most 10 MiB); nothing for an empty id or "null".
    QCoro::Task<std::optional<QByteArray>> purchaseSecureAssetBytes(QString assetId);
    QCoro::Task<QList<Json>> purchaseRecommendations(QString branchId);
    QCoro::Task<QList<Json>> purchaseApprovalRules();
    QCoro::Task<> savePurchaseApprovalRule(Json rule, QString sensitiveActionToken);

    // Stock transfers, variances and stock counts go directly (10 s, no session renewal) and report their own
    // texts.
    QCoro::Task<QList<Json>> stockTransfers(QString branchId);
    // A transfer request goes with the idempotency key given; without one, with the key its body's id makes, else
    // a new random one. A caller that sends the same request again after a time-out gives the first try's key.
    QCoro::Task<> submitStockTransfer(Json transfer, std::optional<QString> idempotencyKey = std::nullopt);
    // action: approve, dispatch, receive or reject; without a body {} is sent.
    QCoro::Task<> updateStockTransfer(QString transferId, QString action);
    QCoro::Task<> updateStockTransfer(QString transferId, QString action, Json body,
                                      std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<QList<Json>> inventoryVariances(QString branchId);
    QCoro::Task<> resolveInventoryVariance(QString varianceId, QString note);
    QCoro::Task<QList<Json>> stockReconciliations(QString branchId);

    // ---- account administration (decided by the server at once, never queued) ----

    // Creates or changes the account on the server (an empty PIN keeps it). A sensitive-action token goes in
    // X-Tessaly-MFA.
    QCoro::Task<> saveCashierAccount(Cashier account, QString pin, QString sensitiveActionToken = {});
    QCoro::Task<> deactivateCashierAccount(QString accountId);
    // The server's answer (hasHistory); an account the server no longer has gives hasHistory false and
    // alreadyDeleted true.
    QCoro::Task<Json> cashierDeletionEligibility(QString accountId);
    QCoro::Task<> archiveBranch(QString branchId);
    QCoro::Task<> archiveCustomer(QString customerId);
    QCoro::Task<> archiveSupplier(QString supplierId);
    QCoro::Task<> confirmBranchTimeZoneChange(Branch branch);

    // ---- support services (tickets, account deletion, releases, device sessions) ----

    // category, subject, description and priority as given, the report as compact JSON text in diagnosticJson.
    QCoro::Task<Json> createSupportTicket(QString category, QString subject, QString description, Json diagnostic,
                                          QString priority);
    // Streams the file as the multipart part "file" to the ticket; only 201 succeeds, a 401 is not repaired, and
    // the answer must begin within 45 s.
    QCoro::Task<> uploadSupportTicketImage(QString ticketId, QString path);
    QCoro::Task<Json> requestAccountDeletion(QString contactEmail, QString reason);
    QCoro::Task<Json> portalOverview();
    // In the server's order.
    QCoro::Task<QList<Json>> supportTickets();
    // The answer object; its `release` holds the latest stable Windows release.
    QCoro::Task<Json> latestRelease();
    QCoro::Task<QList<Json>> activeDeviceSessions();
    QCoro::Task<> revokeDeviceSession(QString deviceId);

    // ---- authenticator (the secret, recovery codes and tokens are never stored or logged) ----

    QCoro::Task<Json> mfaStatus();
    QCoro::Task<Json> enrollMfa();
    // The code is sent trimmed.
    QCoro::Task<Json> confirmMfa(QString code);
    // The one-time token for the action (sent trimmed and upper-cased) and the code (trimmed). Fails with "Server
    // tidak menerbitkan token otorisasi" when the answer has none.
    QCoro::Task<QString> authorizeSensitiveAction(QString action, QString code);

    // ---- device ----

    // Asks the server to reset this device at the scope (TERMINAL_DATA, RELEASE_DEVICE or FACTORY) with the
    // authorisation's token: the server's answer as it came, unchecked; the caller decides whether it confirms.
    QCoro::Task<Json> prepareDeviceReset(QString scopeCode, QString sensitiveActionToken);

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
    };
    struct PushRun;

    LocalDatabase& m_database;
    CloudSession& m_session;
    DeviceIdSource m_deviceId;
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<Timestamp> m_rateLimitUntil;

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
    QCoro::Task<> cacheServerPicturesStep(ServerMasterDataLists lists);
    QCoro::Task<> syncCompanyProfileStep();
    QCoro::Task<> uploadPendingPartyImagesStep();

    // ---- central operations ----

    // Sends; after a 401 renews the session and sends once more, taking the second answer as it is.
    QCoro::Task<HttpAnswer> sendRepairingOnce(QString base, QString deviceId, Sender send);
    // Sends the request with its headers built at that moment, reading at most maxBytes of the answer.
    Sender cappedSenderFor(CentralRequest request, qint64 maxBytes, DownloadWatch* watch = nullptr);
    // The server holds an order with the same id, supplier and branch; false when its list cannot be read.
    QCoro::Task<bool> serverHoldsPurchaseOrder(Json order);
    // The sale reservation body: the sale's upload form and cashierId.
    static Json saleReservationBody(const OfflineSale& sale, const QString& cashierId);
    // A page of central sales, decoded and checked.
    QCoro::Task<Json> serverSalesPage(QString base, QString deviceId, QString query);
    // Which failures of a write let it wait in the outbox.
    enum class OfflineQueueing { Never, WhenUnreachable, WhenUnreachableOrSignedOut };
    // A POST map call, queued as an offline operation (the offline answer) on a failure the rule accepts.
    QCoro::Task<Json> writeOrQueue(QString path, Json body, QString sensitiveActionToken, OfflineQueueing queueing,
                                   QString idempotencyKey = {});
    // A request of the stock pages sent directly: 10 s, no session renewal, JSON body when given.
    QCoro::Task<HttpAnswer> sendStockRequest(QByteArray method, QString path, std::optional<Json> body,
                                             std::optional<QString> idempotencyKey);
    // A direct read of stock transfers, variances or stock counts: the objects of a 200 array answer.
    QCoro::Task<QList<Json>> directStockList(QString path, QString formatText, QString refusalText);
    QCoro::Task<> stockTransferRequest(QString path, Json body, std::optional<QString> idempotencyKey);
    static QString transferKey(const QString& path, const Json& body);
    // How a request deals with a 401: not at all, one renewal and one resend, or the transport's repair.
    enum class SessionRepair { None, Once, Transport };
    // A GET of the server address + path (with query) for a file, reading at most maxBytes of the answer.
    QCoro::Task<HttpAnswer> downloadBytes(QString path, std::chrono::milliseconds timeout, qint64 maxBytes,
                                          SessionRepair repair, DownloadWatch* watch = nullptr);

    // ---- support services ----

    // A JSON object from the support services: needs the session's access token; a body goes as JSON with a new
    // idempotency key; 15 s; a 401 repaired once. Fails with "Layanan pelanggan gagal (HTTP <status>): <body>"
    // outside 2xx and "Format layanan pelanggan tidak valid" for an answer that is no object.
    QCoro::Task<Json> portalMap(QByteArray method, QString path);
    QCoro::Task<Json> portalMap(QByteArray method, QString path, Json body);
    QCoro::Task<Json> portalCall(QByteArray method, QString path, std::optional<Json> body);
    // The objects of a 200 list answer, in order, other elements dropped.
    QCoro::Task<QList<Json>> portalList(QString path);

    // ---- pictures ----

    using FormFields = QList<std::pair<QString, QString>>;
    // One multipart POST of the fields and the file to the endpoint (30 s for the whole answer; a 401
    // renewed once, each attempt with a new idempotency key). The answer object, or null for an empty answer.
    QCoro::Task<Json> uploadMultipart(FormFields fields, QString filePath, QString endpoint,
                                      HttpHeaders additionalHeaders = {});
    // A device identifier is present and the session is signed in; the identifier, or nothing.
    QCoro::Task<std::optional<QString>> linkedDeviceId();
    // This device's identifier and the server's address.
    struct LinkedServer {
        QString deviceId;
        QString base;
    };
    // Both read for one request; fails when the service is destroyed meanwhile.
    QCoro::Task<LinkedServer> requestTarget();
    // The same, or nothing when the device is not linked (see linkedDeviceId).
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
