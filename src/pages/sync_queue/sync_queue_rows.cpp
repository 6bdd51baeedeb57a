/*
 * Reads an outbox entry's endpoint to decide its kind, then builds the line's texts from that kind
 * and the entry. syncQueueKind compares the endpoint with known endings, exact paths and
 * substrings, in a fixed order. The row methods use the kind to choose the title label, the
 * subtitle, the retry label, and whether archiving is offered. Failed entries show advice from
 * friendlySyncError; pending ones show the local creation time.
 */
#include "pages/sync_queue/sync_queue_rows.h"

#include "core/app_locale.h"
#include "core/timestamp.h"
#include "domain/sync_advice.h"

namespace tessaly {

namespace {

// Ids longer than 12 characters are cut to their first 8 followed by an ellipsis. A 36-character
// id shows as 9 characters; a 12-character id is shown unchanged.
constexpr qsizetype kLongestShownId = 12;
constexpr qsizetype kShortenedIdLength = 8;

bool endsWith(const QString& endpoint, const char* ending)
{
    return endpoint.endsWith(QLatin1String(ending));
}

// "2025-03-10 08:02:03.456", microseconds only when they are not zero.
QString localTime(Timestamp instant)
{
    // Only the ISO 'T' between the date and the time is replaced, so the string reads as date,
    // space, time.
    return toIsoLocal(instant).replace(QLatin1Char('T'), QLatin1Char(' '));
}

}  // namespace

// The first match wins, so order matters. "/api/v1/sales/x/void" is Void, not Sale, because the
// void ending is checked first. The broad "sales" and "inventory" substring checks also catch any
// later path that contains those words. Anything unmatched is MasterData.
SyncQueueKind syncQueueKind(const QString& endpoint)
{
    if (endsWith(endpoint, "/void"))
        return SyncQueueKind::Void;
    if (endsWith(endpoint, "/closings"))
        return SyncQueueKind::Closing;
    // An exact match: a purchase-order path with more segments does not match here.
    if (endpoint == QLatin1String("/api/v1/purchasing/purchase-orders"))
        return SyncQueueKind::PurchaseOrderDraft;
    // A cash-drawer path counts only when it ends in open or close; other cash-drawer paths fall
    // through to later checks.
    if (endpoint.contains(QLatin1String("/cash-drawers/")) &&
        (endsWith(endpoint, "/open") || endsWith(endpoint, "/close")))
        return SyncQueueKind::CashDrawer;
    if (endsWith(endpoint, "/cash-transactions"))
        return SyncQueueKind::CashTransaction;
    if (endsWith(endpoint, "/pricing/rules"))
        return SyncQueueKind::PricingRule;
    if (endpoint == QLatin1String("/api/v1/audit"))
        return SyncQueueKind::Audit;
    if (endsWith(endpoint, "/photo-assets"))
        return SyncQueueKind::Photo;
    // A substring match anywhere in the path, not only a whole segment.
    if (endpoint.contains(QLatin1String("sales")))
        return SyncQueueKind::Sale;
    if (endpoint.contains(QLatin1String("inventory")))
        return SyncQueueKind::BranchStock;
    if (endpoint.contains(QLatin1String("/operations/shifts/")) &&
        (endsWith(endpoint, "/open") || endsWith(endpoint, "/close")))
        return SyncQueueKind::Shift;
    if (endsWith(endpoint, "/reconciliation/card-fees"))
        return SyncQueueKind::CardFee;
    if (endsWith(endpoint, "/financial/expenses"))
        return SyncQueueKind::Expense;
    if (endsWith(endpoint, "/financial/budgets"))
        return SyncQueueKind::Budget;
    if (endsWith(endpoint, "/purchasing/purchases"))
        return SyncQueueKind::Purchase;
    if (endsWith(endpoint, "/purchasing/purchase-returns"))
        return SyncQueueKind::PurchaseReturn;
    if (endsWith(endpoint, "/operations/stock-reconciliations"))
        return SyncQueueKind::StockCount;
    return SyncQueueKind::MasterData;
}

// Void through BranchStock have fixed Indonesian labels; Shift onward go through tx. MasterData,
// and any value outside the listed cases, falls through to the label after the switch.
QString syncQueueKindLabel(SyncQueueKind kind)
{
    switch (kind) {
        case SyncQueueKind::Void:
            return QStringLiteral("Pembatalan perlu verifikasi");
        case SyncQueueKind::Closing:
            return QStringLiteral("Tutup buku");
        case SyncQueueKind::PurchaseOrderDraft:
            return QStringLiteral("Draf Purchase Order");
        case SyncQueueKind::CashDrawer:
            return QStringLiteral("Buka/tutup laci kas");
        case SyncQueueKind::CashTransaction:
            return QStringLiteral("Transaksi kas");
        case SyncQueueKind::PricingRule:
            return QStringLiteral("Aturan harga");
        case SyncQueueKind::Audit:
            return QStringLiteral("Audit Trail");
        case SyncQueueKind::Photo:
            return QStringLiteral("Foto pengguna/pelanggan/pemasok");
        case SyncQueueKind::Sale:
            return QStringLiteral("Transaksi penjualan");
        case SyncQueueKind::BranchStock:
            return QStringLiteral("Stok cabang");
        case SyncQueueKind::Shift:
            return tx(QStringLiteral("Buka/tutup shift kas"), QStringLiteral("Cash shift opening/closing"));
        case SyncQueueKind::CardFee:
            return tx(QStringLiteral("Biaya kartu"), QStringLiteral("Card fee"));
        case SyncQueueKind::Expense:
            return tx(QStringLiteral("Pengeluaran"), QStringLiteral("Expense"));
        case SyncQueueKind::Budget:
            return tx(QStringLiteral("Anggaran"), QStringLiteral("Budget"));
        case SyncQueueKind::Purchase:
            return tx(QStringLiteral("Pembelian"), QStringLiteral("Purchase"));
        case SyncQueueKind::PurchaseReturn:
            return tx(QStringLiteral("Retur pembelian"), QStringLiteral("Purchase return"));
        case SyncQueueKind::StockCount:
            return tx(QStringLiteral("Stok opname"), QStringLiteral("Stock count"));
        case SyncQueueKind::MasterData:
            break;
    }
    return QStringLiteral("Data master");
}

QString SyncQueueRow::title() const
{
    const QString& id = entry.transactionId;
    const QString shown = id.size() > kLongestShownId ? id.left(kShortenedIdLength) + QStringLiteral("…") : id;
    return syncQueueKindLabel(kind()) + QStringLiteral(" · ") + shown;
}

QString SyncQueueRow::subtitle() const
{
    // Audit entries always get this fixed note, even when failed, so their failure advice is never
    // shown.
    if (kind() == SyncQueueKind::Audit)
        return QStringLiteral(
            "Catatan audit wajib dikirim ke server. Tidak dapat diarsipkan; periksa koneksi lalu "
            "pilih Kirim Ulang.");
    // A failed entry shows the plain advice, prefixed by its attempt count only when
    // attemptsCounted is set.
    if (entry.failed()) {
        const QString advice = friendlySyncError(entry.lastError.value_or(QString()));
        // Without a count of sends, "Percobaan 0" would read as if it had never been tried.
        return attemptsCounted
                   ? QStringLiteral("Percobaan ") + QString::number(entry.attempts) + QStringLiteral(": ") + advice
                   : advice;
    }
    // A closing that has not failed shows the note that the owner must verify it, followed by its
    // creation time.
    if (kind() == SyncQueueKind::Closing)
        return QStringLiteral(
                   "Tersimpan lokal · perlu verifikasi pemilik di menu Keuangan untuk sinkronisasi · "
                   "dibuat ") +
               localTime(entry.createdAt);
    return QStringLiteral("Menunggu koneksi · dibuat ") + localTime(entry.createdAt);
}

QString SyncQueueRow::retryLabel() const
{
    // Only Void entries get the "complete void" label; every other kind gets "try again".
    return kind() == SyncQueueKind::Void ? tx(QStringLiteral("Selesaikan batal"), QStringLiteral("Complete void"))
                                         : tx(QStringLiteral("Coba Lagi"), QStringLiteral("Try again"));
}

// Void, Audit, Photo and purchase-order-draft entries never offer archiving; every other kind
// offers it only when its last send failed.
bool SyncQueueRow::offersArchive() const
{
    switch (kind()) {
        case SyncQueueKind::Void:
        case SyncQueueKind::Audit:
        case SyncQueueKind::Photo:
        case SyncQueueKind::PurchaseOrderDraft:
            return false;
        default:
            return entry.failed();
    }
}

}  // namespace tessaly
