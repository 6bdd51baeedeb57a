#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The one workflow step a purchase order offers on the desk.
enum class DeskStep { None, Submit, Approve, MarkSent, Receive };

// What the desk shows of one order as the server lists it. Missing or unusable values read as the defaults: Rp0 for
// the amounts, "-" for the expected date, no approval stage.
struct PurchaseOrderDeskRow {
    QString id;
    QString title;         // "<id> · <supplier_name>"
    QString statusLine;    // "<label> · nilai <money>"
    QString receivedLine;  // "Diterima <money> · estimasi <expected_at>"
    DeskStep step = DeskStep::None;
    // The approval stage the next approval completes, truncated to a whole number.
    std::optional<qint64> approvalSequence;
    // The documents menu's values in order: signatories, secure_assets, supplier_link, matching, revision, portrait,
    // landscape (each only in the states that offer it).
    QStringList menuValues;
};

// The row of an order. The states are compared as the exact upper-case codes; an order with a receipt waiting on
// this device offers the receipt (its resend) whatever its state, so the waiting receipt can always be settled.
PurchaseOrderDeskRow purchaseOrderDeskRow(const Json& order, bool receiptWaiting);

// The id of an order as every call names it (any JSON value as its text).
QString deskOrderId(const Json& order);

// The button text of a step in the interface's language; empty for None.
QString deskStepText(DeskStep step);
// The text of a documents-menu value in the interface's language.
QString deskMenuText(const QString& value);

// The body of the approval confirmation: number, supplier, branch and value with their fallbacks, an empty line and
// the reminder.
QString approvalQuestionText(const Json& order);

}  // namespace tessaly
