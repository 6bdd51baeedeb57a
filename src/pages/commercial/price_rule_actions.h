#pragma once

#include "core/json.h"
#include "domain/master_data.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class CommercialManagementPage;

namespace commercial {

// What the new-rule dialog holds, as typed.
struct PriceRuleEntries {
    // Null while no product is chosen.
    std::optional<Product> product;
    // Empty for every branch, every customer.
    QString branchId;
    QString customerTier;
    QString minimumQuantity = QStringLiteral("1");
    QString unitPrice;
    // Both days count.
    QDate from;
    QDate until;
    QString reason;
};

// The message that keeps the dialog open, or nothing when the entries can be submitted.
std::optional<QString> checkPriceRule(const PriceRuleEntries& entries);
// The rule sent to the server for accepted entries: the period from the local midnight of the first day to the one
// after the last, in UTC.
Json priceRuleRecord(const PriceRuleEntries& entries, const QString& id);
// The local copy of a submitted rule: the server's id when it answered one, the product's and branch's names.
Json localPriceRule(const Json& record, const Json& answer, const QString& productName, const QList<Branch>& branches);

}  // namespace commercial

// The new-rule dialog ("Aturan Harga Baru") and its submission for approval, with the one-time token of the
// authoriser when the page asks for one; queued in the outbox only without a token.
QCoro::Task<> submitPriceRule(QPointer<CommercialManagementPage> page);
// Approves or rejects ("APPROVED", "REJECTED") a server rule with a note, after the authoriser's token.
QCoro::Task<> decidePriceRule(QPointer<CommercialManagementPage> page, Json rule, QString decision);

}  // namespace tessaly
