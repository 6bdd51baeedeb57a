#pragma once

#include "core/json.h"
#include "data/sync/sync_paths.h"

#include <QString>

#include <optional>

namespace tessaly {

struct LedgerKind;
struct PaymentRetry;

// What a ledger payment and a debit-note settlement decide without widgets.

// The settings key of a bill's pending payment: "pending_payment_ar_<id>" or "pending_payment_ap_<id>".
QString paymentRetryKey(const LedgerKind& kind, const QString& billId);
// The settings key of a debit note's pending settlement: "pending_payment_dn_<id>".
QString debitNoteRetryKey(const QString& noteId);
// The bill's path below the financial services, the id percent-encoded: "/customer-invoices/<id>" + tail.
QString ledgerBillPath(const LedgerKind& kind, const QString& billId, const QString& tail);
// The query of a payment, in order: paymentAmount, paymentMethod, [bankAccountId], [drawerId], reference, requestId.
QueryParameters paymentQuery(const PaymentRetry& record);
// Whether the server's refusal ends a pending request for good: "HTTP 400", "403", "404" or "422" in its text.
bool isFinalPaymentRefusal(const QString& failure);
// The amount of a debit-note settlement: the trimmed text with every "." removed, plain digits; nothing otherwise.
std::optional<qint64> debitNoteAmount(const QString& text);

// A settlement of a supplier debit note sent but not yet confirmed, kept in the settings so that a lost answer
// sends the very same settlement again (same id) instead of a second one.
struct DebitNoteSettlementRetry {
    QString id;
    qint64 amount = 0;
    // BANK, CASH or AP_OFFSET.
    QString method;
    // Present exactly with AP_OFFSET.
    std::optional<QString> supplierBillId;
    // Present exactly with CASH.
    std::optional<QString> drawerId;
    QString reference;
    QString actorId;

    // Compact JSON of every field, the absent ones as null.
    QString encode() const;
    // The record in the text; nothing when it is empty or not such a record. Never throws.
    static std::optional<DebitNoteSettlementRetry> decode(const QString& text);
    // The settlement's body: id, amount, method, supplierBillId, drawerId, reference.
    Json body() const;

    friend bool operator==(const DebitNoteSettlementRetry&, const DebitNoteSettlementRetry&) = default;
};

}  // namespace tessaly
