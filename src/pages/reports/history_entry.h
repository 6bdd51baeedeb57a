#pragma once

#include "core/json.h"
#include "core/row.h"
#include "workspace/workspace_data.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The keys of a transaction-history row that the reports read.
enum class HistoryKey {
    Id,
    DocumentNumber,
    OccurredAt,
    BranchId,
    CashierId,
    PaymentMethod,
    PaymentDetail,
    Status,
    SyncStatus,
    ItemNames,
    ItemDetail,
    ItemQuantity,
    Discount,
    Total,
    Paid,
    ChangeAmount,
    RefundAmount,
    PromotionId,
    PromotionName,
    PromotionDiscount,
    VoucherCode,
    VoucherDiscount,
    RemoteOnly,
    VoidPending,
    CashierName,
    Count
};

// One row of the transaction history read where it is held: a local sale as the window keeps it (a database row
// with the totals of its lines) or a central row. Turning a million local sales into JSON objects would cost seconds
// and gigabytes, so the reports read both forms in place and give the same answers as the rules over JSON rows. The
// entry refers to the row; the row must outlive it.
class HistoryEntry {
public:
    explicit HistoryEntry(const SaleHistoryRow& local) : m_local(&local) {}
    // A central row, and the local row of the same sale it stands for, if any.
    explicit HistoryEntry(const Json& central, const SaleHistoryRow* localTwin = nullptr)
        : m_central(&central), m_localTwin(localTwin)
    {
    }

    const SaleHistoryRow* localRow() const { return m_local; }
    const Json* centralRow() const { return m_central; }
    const SaleHistoryRow* localTwin() const { return m_localTwin; }

    // The value as a JSON scalar (a central row's member as it is); null when missing.
    Json value(HistoryKey key) const;
    // The text form of the value (numbers as the server writes them); empty when missing or null.
    QString text(HistoryKey key) const;
    // Only a JSON true counts; database rows hold no true/false values.
    bool isTrue(HistoryKey key) const;
    // The value read as the reports read amounts (serverReportInt).
    qint64 amount(HistoryKey key) const;

    QString id() const { return text(HistoryKey::Id); }
    bool isVoided() const;
    bool isRemoteOnly() const { return isTrue(HistoryKey::RemoteOnly); }

    // The rules of the history over this row, each as the JSON rule of the same name answers for the row with its
    // lines (a local row answers from the totals of its lines).
    qint64 netTotal() const;
    double netItemQuantity() const;
    double returnedQuantity() const;
    // saleHistoryStatus: "Dibatalkan"/"Voided", "Retur penuh"/"Fully returned", "Retur sebagian"/"Partially
    // returned" or "Selesai"/"Completed".
    QString statusText(bool english) const;
    // saleCanBeVoided and saleHasReturnableItems.
    bool canBeVoided() const;
    bool hasReturnableItems() const;
    // The local calendar day of `occurred_at`; nothing when it does not parse.
    std::optional<QDate> localDay() const;

    // The row as one JSON object; a local row with no lines under `items` (the window holds none).
    Json toJson() const;

private:
    const SaleHistoryRow* m_local = nullptr;
    const Json* m_central = nullptr;
    const SaleHistoryRow* m_localTwin = nullptr;
};

// An amount of a history row: a number cut to its integer part, any other value read as text, parsed and rounded
// half away from zero; 0 when missing or unparsable.
qint64 serverReportInt(const Json& value);

// The local calendar day of an ISO-8601 time; nothing when it does not parse.
std::optional<QDate> localDayOfStamp(const QString& stamp);

}  // namespace tessaly
