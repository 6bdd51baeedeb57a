/*
 * Selling operations that the checkout and the sales history ask of the central server: price
 * resolution, promotion and voucher claims, voucher quotes, discount approvals, voids, refund
 * settlement and the paged central sales report. Most are thin authenticatedMap calls. The voucher
 * calls also work with the local sales store and the outbox, so a claimed voucher can still be
 * released later when the server cannot be reached. Coroutines hold a QPointer to the service and
 * call requireAlive after an await before they use members again.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "core/text_format.h"
#include "data/database/local_database.h"
#include "data/database/outbox_store.h"
#include "data/database/sales_store.h"
#include "data/sync/cloud_session.h"
#include "domain/json_reading.h"
#include "domain/offline_sale.h"

#include <QNetworkAccessManager>
#include <QSet>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kSalesPageTimeout = 20s;
// Serves both as the limit sent to the server and as the last-page test: a page shorter than 200
// ends the listing, and a longer one is rejected.
constexpr qsizetype kSalesPageSize = 200;

const QString kSalesPrefix = QStringLiteral("/api/v1/sync/sales/");
const QString kPromotionReservations = QStringLiteral("/api/v1/sync/sales/promotion-reservations");
const QString kVoucherReservations = QStringLiteral("/api/v1/sync/sales/voucher-reservations");
const QString kSalesReportPath = QStringLiteral("/api/v1/admin/reports/sales");

QString voucherReleaseEndpoint(const QString& saleId)
{
    return kVoucherReservations + QLatin1Char('/') + encodedComponent(saleId);
}

// A failure after which the voucher's release can wait in the outbox: the server is out of reach or the session is
// gone.
bool releaseMayWait(const std::exception& error)
{
    // The decision rests on matching the error's text, so it depends on the exact wording the
    // transport produces.
    const QString text = errorText(error);
    return SyncService::isRetryableOfflineError(text) || text.contains(QLatin1String("Masuk saat online")) ||
           text.contains(QLatin1String("Sesi cloud berakhir"));
}

QString trimmedText(const Json& row, const char* key)
{
    return jsonTextOrEmpty(jsonMember(row, key)).trimmed();
}

}  // namespace

Json SyncService::saleReservationBody(const OfflineSale& sale, const QString& cashierId)
{
    Json body = sale.toJson();
    body["cashierId"] = toStdString(cashierId);
    return body;
}

QCoro::Task<qint64> SyncService::resolveCheckoutPrice(QString productId, QString branchId,
                                                      std::optional<QString> customerId, double quantity)
{
    // The quantity is sent as its shortest decimal text; customerId is added only when one is
    // given.
    QueryParameters query{{QStringLiteral("productId"), productId},
                          {QStringLiteral("branchId"), branchId},
                          {QStringLiteral("quantity"), shortestDecimal(quantity)}};
    if (customerId)
        query.append({QStringLiteral("customerId"), *customerId});
    auto asking = authenticatedMap("GET", withQuery(QStringLiteral("/api/v1/pricing/resolve"), query));
    const Json answer = co_await std::move(asking);
    const std::optional<double> price = rupiahNumber(jsonMember(answer, "effectivePrice"));
    // A missing, unreadable or negative price fails instead of defaulting to zero.
    if (!price || *price < 0)
        throw StateError(QStringLiteral("Harga dari server tidak valid"));
    co_return roundHalfAwayFromZero(*price);
}

QCoro::Task<> SyncService::reserveSalePromotion(OfflineSale sale, QString cashierId)
{
    auto reserving =
        authenticatedMap("POST", kPromotionReservations, saleReservationBody(sale, cashierId), sale.transactionId);
    co_await std::move(reserving);
}

QCoro::Task<> SyncService::cancelSalePromotionReservation(QString transactionId)
{
    auto cancelling =
        authenticatedMap("DELETE", kPromotionReservations + QLatin1Char('/') + encodedComponent(transactionId));
    co_await std::move(cancelling);
}

QCoro::Task<> SyncService::reserveSaleVoucher(OfflineSale sale, QString cashierId)
{
    const QPointer<SyncService> self(this);
    // The release is parked first, so a reservation whose answer is lost can still be released later.
    SalesStore sales = m_database.sales();
    auto parking = sales.deferVoucherRelease(sale.transactionId, voucherReleaseEndpoint(sale.transactionId));
    co_await std::move(parking);
    // If the service was destroyed while the release was being parked, nothing is sent and the
    // parked release stays.
    requireAlive(self);
    auto reserving = authenticatedMap("POST", kVoucherReservations, saleReservationBody(sale, cashierId));
    co_await std::move(reserving);
}

QCoro::Task<bool> SyncService::cancelSaleVoucher(QString transactionId)
{
    const QPointer<SyncService> self(this);
    // A voucher that belongs to a sale already recorded here is not released; the call reports
    // success without contacting the server.
    auto checking = hasLocalVoucherSale(transactionId);
    const bool recorded = co_await std::move(checking);
    requireAlive(self);
    if (recorded)
        co_return true;

    const QString endpoint = voucherReleaseEndpoint(transactionId);
    bool released = true;
    try {
        auto releasing = authenticatedMap("DELETE", endpoint);
        co_await std::move(releasing);
    } catch (const std::exception& error) {
        // Only failures that releaseMayWait accepts are absorbed; any other error propagates and
        // leaves the parked release untouched.
        if (!releaseMayWait(error))
            throw;
        released = false;
    }
    requireAlive(self);
    SalesStore sales = m_database.sales();
    if (released) {
        // On success, the release parked by reserveSaleVoucher is cleared so that it is not
        // replayed.
        auto clearing = sales.clearDeferredVoucherRelease(transactionId);
        co_await std::move(clearing);
        co_return true;
    }
    auto requeueing = sales.requeueVoucherRelease(transactionId);
    const bool requeued = co_await std::move(requeueing);
    requireAlive(self);
    // When requeueVoucherRelease reports false, a DELETE with an empty object body is queued
    // directly in the outbox, so the release still goes out later.
    if (!requeued) {
        OutboxStore outbox(m_database);
        auto queueing = outbox.queueOfflineOperation(endpoint, Json::object(), QStringLiteral("DELETE"));
        co_await std::move(queueing);
    }
    co_return false;
}

QCoro::Task<qint64> SyncService::quoteSaleVoucher(QString customerId, QString code, qint64 subtotal)
{
    const Json body{{"customerId", toStdString(customerId)}, {"code", toStdString(code)}, {"subtotal", subtotal}};
    auto quoting = authenticatedMap("POST", QStringLiteral("/api/v1/sync/sales/voucher-quote"), body);
    const Json answer = co_await std::move(quoting);
    const std::optional<double> discount = rupiahNumber(jsonMember(answer, "discount"));
    if (!discount)
        throw StateError(QStringLiteral("Format respons server tidak valid"));
    // The discount is cut toward zero, not rounded: 2499.9 becomes 2499, unlike
    // resolveCheckoutPrice.
    co_return qint64(std::trunc(*discount));
}

QCoro::Task<Json> SyncService::approveSaleDiscount(Json body)
{
    auto approving = authenticatedMap("POST", QStringLiteral("/api/v1/sync/sales/discount-approvals"), std::move(body));
    co_return co_await std::move(approving);
}

QCoro::Task<Json> SyncService::voidCentralSale(QString saleId, QString actorId, QString reason,
                                               QString sensitiveActionToken)
{
    const Json body{{"actorId", toStdString(actorId)}, {"reason", toStdString(reason.trimmed())}};
    auto voiding =
        authenticatedMap("POST", kSalesPrefix + saleId + QStringLiteral("/void"), body, {}, sensitiveActionToken);
    co_return co_await std::move(voiding);
}

QCoro::Task<Json> SyncService::centralSaleStatus(QString saleId)
{
    auto asking = authenticatedMap("GET", kSalesPrefix + saleId + QStringLiteral("/status"));
    co_return co_await std::move(asking);
}

QCoro::Task<QList<Json>> SyncService::pendingProviderRefunds()
{
    auto listing = authenticatedList(QStringLiteral("/api/v1/sync/sales/returns/pending"));
    co_return co_await std::move(listing);
}

QCoro::Task<Json> SyncService::settleProviderRefund(QString returnId, QString providerReference,
                                                    QString sensitiveActionToken)
{
    // The provider reference is trimmed before it is sent.
    const Json body{{"providerReference", toStdString(providerReference.trimmed())}};
    auto settling =
        authenticatedMap("POST", kSalesPrefix + QStringLiteral("returns/") + returnId + QStringLiteral("/settle"), body,
                         {}, sensitiveActionToken);
    co_return co_await std::move(settling);
}

QCoro::Task<Json> SyncService::serverSalesPage(QString base, QString deviceId, QString query)
{
    const QPointer<SyncService> self(this);
    // The request is built by hand so the report can have its own 20 s timeout; sendWithSession
    // still applies the 401 repair.
    CentralRequest request;
    request.method = "GET";
    request.url = base + kSalesReportPath + QLatin1Char('?') + query;
    request.deviceId = deviceId;
    request.timeout = kSalesPageTimeout;
    auto sending = sendWithSession(base, deviceId, senderFor(*m_network, request));
    const HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    // Any status other than 200 fails with that status in the text; a body that is not JSON is
    // reported as a format error.
    if (answer.status != 200)
        throw StateError(QStringLiteral("Server menolak laporan (HTTP %1)").arg(answer.status));
    try {
        co_return parseJson(answer.body);
    } catch (const FormatError&) {
        throw StateError(QStringLiteral("Format respons server tidak valid"));
    }
}

QCoro::Task<QList<Json>> SyncService::serverSales()
{
    const QPointer<SyncService> self(this);
    auto linking = linkedServer();
    const std::optional<LinkedServer> server = co_await std::move(linking);
    requireAlive(self);
    // Without a linked device and session, the report is refused before any request is made.
    if (!server)
        throw StateError(
            QStringLiteral("Penjualan pusat hanya dapat dibaca saat perangkat terhubung ke server dan masuk online"));

    QList<Json> rows;
    QSet<QString> seenIds;
    qint64 offset = 0;
    std::optional<std::pair<QString, QString>> cursor;  // occurred_at_cursor and id of the last row
    // Paging starts by offset. Once a full page ends with a row that carries occurred_at_cursor
    // and id, later pages go by cursor, through beforeOccurredAt and beforeId.
    while (true) {
        QueryParameters query{{QStringLiteral("limit"), QString::number(kSalesPageSize)}};
        if (cursor) {
            query.append({QStringLiteral("beforeOccurredAt"), cursor->first});
            query.append({QStringLiteral("beforeId"), cursor->second});
        } else {
            query.append({QStringLiteral("offset"), QString::number(offset)});
        }
        auto fetching = serverSalesPage(server->base, server->deviceId, formQuery(query));
        Json page = co_await std::move(fetching);
        requireAlive(self);
        // A page that is not an array, or is larger than the limit, fails the whole listing; no
        // partial rows are returned.
        if (!page.is_array() || qsizetype(page.size()) > kSalesPageSize)
            throw StateError(QStringLiteral("Server belum mendukung halaman laporan terbaru"));
        for (Json& row : page) {
            const QString id = row.is_object() ? jsonText(jsonMember(row, "id")) : QString();
            // Ids must be unique across all pages; a repeated id or a row that is not an object
            // aborts everything, which guards against overlapping pages.
            if (!row.is_object() || seenIds.contains(id))
                throw StateError(QStringLiteral("Halaman laporan berisi data duplikat atau tidak valid"));
            seenIds.insert(id);
            rows.append(std::move(row));
        }
        // Example: 450 sales arrive as pages of 200, 200 and 50, and the 50-row page ends the
        // loop.
        if (qsizetype(page.size()) < kSalesPageSize)
            co_return rows;

        const QString occurredAt = trimmedText(rows.constLast(), "occurred_at_cursor");
        const QString lastId = trimmedText(rows.constLast(), "id");
        // Once cursor paging has begun, a full page whose last row lacks either marker fails.
        // Before that, the listing moves on by offset, taking offset 200 and then 400.
        if (!occurredAt.isEmpty() && !lastId.isEmpty())
            cursor = std::pair(occurredAt, lastId);
        else if (cursor)
            throw StateError(QStringLiteral("Penanda halaman laporan server hilang"));
        else
            offset += kSalesPageSize;
    }
}

}  // namespace tessaly
