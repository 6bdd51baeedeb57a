#pragma once

#include "core/json.h"
#include "core/row.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// The commercial page's local copies of server data, with the records made here while the server could not be
// reached: promotions (`promotions`), price rules (`pricing_rules`) and inventory batches
// (`inventory_batches_local`), each synced copy replaced at every refresh while pending records stay until the
// server holds an equal one; and the customers' loyalty states (`loyalty_local_state`).
//
// Server lists may hold anything: elements that are no object, or records without an id, are skipped.
class CommercialCache {
public:
    explicit CommercialCache(LocalDatabase& database);

    // Replaces the synced promotions with the server's list. A pending promotion stays, and hides the server's
    // record of its id, until the server's record matches it (promotionRecordsMatch); then the server's copy
    // replaces it. Server promotions without id or name are skipped.
    QCoro::Task<> cachePromotions(QList<Json> promotions);
    // Every promotion row, pending and synced, latest start first (then id, descending; rows without a start last).
    QCoro::Task<QList<Row>> localPromotions();
    // Stores one promotion (snake_case or camelCase keys) with the sync status. An empty id or name is the
    // ArgumentError "ID dan nama promosi wajib diisi".
    QCoro::Task<> saveLocalPromotion(Json promotion, QString syncStatus);
    // The server's record equals the local one: same trimmed id, name and description; both active or both not
    // (only true, 1 and "1" count as active); the same start and end instant to the millisecond (texts that are
    // no time compared as trimmed texts); the same usage limit as trimmed text (missing equals only missing); and
    // the same rule with key order ignored and texts holding JSON read as their value (10 and 10.0 differ).
    static bool promotionRecordsMatch(const Json& local, const Json& server);
    // The stored text of a promotion rule: objects and lists as JSON text, a text as it is, null as "{}", any
    // other value as its text.
    static QString promotionRuleJson(const Json& rule);

    // Replaces the price rules with the server's list (a repeated id fails and keeps the previous rows) and keeps
    // each pending rule that no server rule equals in product, branch, customer tier, minimum quantity, unit price
    // and valid-from instant. Returns localPricingRules().
    QCoro::Task<QList<Json>> cachePricingRules(QList<Json> rules);
    // Each stored rule object with its row's sync_status, in table order.
    QCoro::Task<QList<Json>> localPricingRules();
    // An empty id is the ArgumentError "ID aturan harga wajib diisi".
    QCoro::Task<> saveLocalPricingRule(Json rule, QString syncStatus);

    // Replaces the batches with the server's list (a repeated id fails and keeps the previous rows). A pending
    // batch leaves only when a server batch has its branch, product and batch number and a server batch has its
    // id. Returns localInventoryBatches().
    QCoro::Task<QList<Json>> cacheInventoryBatches(QList<Json> batches);
    QCoro::Task<QList<Json>> localInventoryBatches();
    // An empty id is the ArgumentError "ID batch wajib diisi".
    QCoro::Task<> saveLocalInventoryBatch(Json batch, QString syncStatus);

    // customer_id, points, consent of every customer seen, in table order.
    QCoro::Task<QList<Row>> localLoyaltyStates();
    // Stores the customer's points; without a consent the stored one stays (0 for a new customer).
    QCoro::Task<> saveLocalLoyaltyState(QString customerId, qint64 points, std::optional<bool> consent = {});
    // One customer's points and consent as a server list gives them.
    struct LoyaltyState {
        QString customerId;
        qint64 points = 0;
        bool consent = false;
    };
    // Stores every state of a server list in one transaction, in order (a later state of a customer wins).
    QCoro::Task<> saveLocalLoyaltyStates(QList<LoyaltyState> states);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
