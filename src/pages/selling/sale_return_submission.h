#pragma once

#include "core/json.h"
#include "data/database/sales_store.h"

#include <QString>

#include <optional>

namespace tessaly {

// One return as it is sent to the central server, kept in the settings from before its first sending until the
// server's answer is known, so that a lost answer never leads to a second refund.
struct SaleReturnSubmission {
    QString id;
    QString saleId;
    QString productId;
    double quantity = 0;
    qint64 refundAmount = 0;
    QString refundMethod;
    QString reason;
    // UTC ISO-8601.
    QString occurredAt;

    // The request body: id, saleId, productId, quantity, refundAmount, refundMethod, reason, occurredAt.
    Json body() const;
    // The return read back from the server (id, sale_id, product_id, quantity, refund_amount, refund_method) is
    // this one.
    bool matches(const Json& serverRecord) const;
    SaleReturnRequest localRequest(const QString& actorId, const QString& branchId) const;

    // The setting that keeps the unanswered return of a sale: the key falls under what the preferences reset keeps.
    static QString keptKey(const QString& saleId);
    // {"id", "body"}, and back; nothing for a text that holds no such request.
    QString keptText() const;
    static std::optional<SaleReturnSubmission> fromKeptText(const QString& text);
};

}  // namespace tessaly
