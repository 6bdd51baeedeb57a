#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

struct Product;

// What the count dialog's entries come to once it has closed: the count and the reason to record ("Stok cocok"
// for an empty one), or the notice that refuses them.
struct StockCountEntry {
    double count = 0;
    QString reason;
    std::optional<QString> refusal;
};

// Reads the typed count ("," as the decimal point; a finite number of 0 or more) and the reason, which needs 5
// characters after trimming when the count differs from the stock the dialog showed.
StockCountEntry readStockCountEntry(const QString& countText, const QString& reasonText, double shownStock);

// The notice after a count was stored, following the status the store gave it.
QString storedStockCountNotice(const QString& status);

// The server's counts whose status, upper-cased, is PENDING, in the server's order.
QList<Json> pendingStockCounts(const QList<Json>& counts);

// What a row of the review list shows.
struct PendingCountTexts {
    QString title;
    QString subtitle;
};

// The rows of the review: titled by the name of the local product with the count's product_id, else product_name,
// else product_id; the system and physical stock and the reason as the server sent them. The product list is
// walked once, whatever the number of counts.
QList<PendingCountTexts> pendingCountTexts(const QList<Json>& pending, const QList<Product>& products);

// The decision dialog's line: product_name (else product_id), " · ", "Selisih"/"Difference" and the difference.
QString decisionHeadline(const Json& count);

// A decision note is long enough with 5 characters after trimming.
bool isDecisionNoteLongEnough(const QString& note);

// "/stock-reconciliations/<id>/decision", the id percent-encoded as one path segment.
QString stockCountDecisionPath(const QString& countId);

}  // namespace tessaly
