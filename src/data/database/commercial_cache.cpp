/*
 * Keeps the terminal's copies of promotions, price rules, inventory batches and loyalty states in
 * the local database, each body running through LocalDatabase::run on a Connection. A refresh from
 * the server replaces the synced rows but keeps pending local records the server does not yet
 * hold. Promotions are kept when they differ field by field from the server's record of the same
 * id; price rules and batches are kept when no server record has the same content key. Price rules
 * and batches are stored as whole JSON objects with a sync status, and their refresh writes the
 * server records' texts in parallel before the one database transaction. Loyalty states are plain
 * rows of customer id, points and consent.
 */
#include "data/database/commercial_cache.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/row_json.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "domain/json_reading.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace tessaly {

namespace {

// Values of the sync_status column: refreshes keep only rows marked pending and write server rows
// as synced.
const QString kPending = QStringLiteral("pending");
const QString kSynced = QStringLiteral("synced");
// Table names of the two JSON record tables that refreshTable and recordsOf are given.
const QString kPricingRules = QStringLiteral("pricing_rules");
const QString kInventoryBatches = QStringLiteral("inventory_batches_local");
// Shared by the single and the batched loyalty saves; INSERT OR REPLACE makes a row that clashes
// with a unique key of the table be replaced instead of failing the save.
const QString kSaveLoyaltyState =
    QStringLiteral("INSERT OR REPLACE INTO loyalty_local_state (customer_id, points, consent) VALUES (?, ?, ?)");

// --- Values as the tables take them ---

// A JSON value as a column stores it unchanged: texts, numbers and null as they are, booleans as 1 and 0, lists
// and objects as JSON text.
SqlValue columnValue(const Json& value)
{
    // For example true stores 1, 7 stores 7, 2.5 stores 2.5 and [1,2] stores the text [1,2];
    // unsigned numbers go through double like floats.
    switch (value.type()) {
        case Json::value_t::null:
            return nullptr;
        case Json::value_t::boolean:
            return qint64(value.get<bool>() ? 1 : 0);
        case Json::value_t::number_integer:
            return value.get<qint64>();
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return value.get<double>();
        case Json::value_t::string:
            return fromStdString(value.get_ref<const std::string&>());
        default:
            return toJsonText(value);
    }
}

QString trimmedText(const Json& value)
{
    return jsonTextOrEmpty(value).trimmed();
}

// An empty id means the record has no usable id; callers skip such records or reject them.
QString idOf(const Json& record)
{
    return trimmedText(jsonMember(record, "id"));
}

// --- Promotions ---

enum class UsageCountKeys { SnakeCase, EitherCase };

// Active is stored as 0 only for a literal boolean false, so a missing active, 0 or "0" all store
// 1. A null or missing usage count stores 0. EitherCase also reads usageCount; SnakeCase reads
// only usage_count, so a local record with just usageCount stores 0. The other optional fields
// take either spelling.
void writePromotion(Connection& connection, const Json& promotion, const QString& syncStatus, UsageCountKeys usage)
{
    const Json& active = jsonMember(promotion, "active");
    const Json& usageCount = usage == UsageCountKeys::EitherCase ? jsonMemberOr(promotion, "usage_count", "usageCount")
                                                                 : jsonMember(promotion, "usage_count");
    connection.execute(
        QStringLiteral("INSERT OR REPLACE INTO promotions (id, name, description, active, start_at, end_at, "
                       "usage_limit, usage_count, rule_json, sync_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {idOf(promotion), trimmedText(jsonMember(promotion, "name")),
         jsonTextOrEmpty(jsonMember(promotion, "description")),
         qint64(active.is_boolean() && !active.get<bool>() ? 0 : 1),
         columnValue(jsonMemberOr(promotion, "start_at", "startAt")),
         columnValue(jsonMemberOr(promotion, "end_at", "endAt")),
         columnValue(jsonMemberOr(promotion, "usage_limit", "usageLimit")),
         usageCount.is_null() ? SqlValue(qint64(0)) : columnValue(usageCount),
         CommercialCache::promotionRuleJson(jsonMemberOr(promotion, "rule_json", "ruleJson")), syncStatus});
}

bool countsAsActive(const Json& value)
{
    // Only true, the number 1 (or 1.0) and the text "1" count as active; a missing member, false,
    // 0 and any other text count as inactive.
    return (value.is_boolean() && value.get<bool>()) || (value.is_number() && value.get<double>() == 1.0) ||
           (value.is_string() && value.get_ref<const std::string&>() == "1");
}

// A validity bound as compared: the instant in whole milliseconds since 1970 (earlier ones rounded towards the
// past), or the trimmed text when it is no time.
QString boundKey(const Json& value)
{
    const QString text = trimmedText(value);
    const std::optional<Timestamp> instant = tryParseIso(text);
    if (!instant)
        return text;
    // floor rounds towards the past, so an instant 1.5 ms before 1970 gives -2, not -1; two texts
    // naming the same instant with different offsets give the same key.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(instant->time_since_epoch()).count();
    return QString::number(millis);
}

std::optional<QString> usageLimitKey(const Json& value)
{
    // Null gives no key, so a missing limit never equals a limit whose text is empty.
    return value.is_null() ? std::nullopt : std::optional<QString>(jsonText(value).trimmed());
}

// The value with object keys in ascending order of their character codes and every text that holds JSON replaced
// by that JSON's value, at any depth.
Json canonicalJson(const Json& value)
{
    // A text that parses as JSON is replaced by its value, so the text "5" and the number 5
    // compare equal; a text that does not parse stays as it is.
    if (value.is_string()) {
        std::optional<Json> decoded;
        try {
            decoded = parseJson(fromStdString(value.get_ref<const std::string&>()));
        } catch (const std::exception&) {
            return value;
        }
        return canonicalJson(*decoded);
    }
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json& element : value)
            list.push_back(canonicalJson(element));
        return list;
    }
    if (value.is_object()) {
        QList<std::pair<QString, const Json*>> members;
        for (auto member = value.begin(); member != value.end(); ++member)
            members.append({fromStdString(member.key()), &member.value()});
        std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Json object = Json::object();
        for (const auto& [key, member] : members)
            object[toStdString(key)] = canonicalJson(*member);
        return object;
    }
    return value;
}

QString canonicalRuleText(const Json& rule)
{
    // A null rule becomes the text {} and so decodes to an empty object: a missing rule matches a
    // rule that is an empty object.
    return toJsonText(canonicalJson(rule.is_null() ? Json("{}") : rule));
}

// --- Price rules and batches: whole JSON objects with a sync status ---

Json recordObject(const QString& dataJson, const QString& syncStatus)
{
    // The sync_status column always overwrites any sync_status member stored inside the JSON.
    Json record = Json::object();
    try {
        Json decoded = parseJson(dataJson);
        if (decoded.is_object())
            record = std::move(decoded);
    } catch (const std::exception&) {
        // A stored text that holds no JSON object reads as an empty record.
    }
    record["sync_status"] = toStdString(syncStatus);
    return record;
}

// The condition is appended directly after the table name, so it must start with a space, as "
// WHERE ..."; with no ORDER BY, rows come in the table's order.
QList<Json> recordsOf(Connection& connection, const QString& table, const QString& condition = {})
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT data_json, sync_status FROM %1%2").arg(table, condition));
    QList<Json> records;
    records.reserve(rows.size());
    for (const Row& row : rows) {
        records.append(recordObject(row.optionalText(QStringLiteral("data_json")).value_or(QString()),
                                    row.optionalText(QStringLiteral("sync_status")).value_or(QString())));
    }
    return records;
}

void saveRecord(Connection& connection, const QString& table, const QString& id, const Json& record,
                const QString& syncStatus)
{
    // INSERT OR REPLACE: saving an existing id replaces that row and its status.
    connection.execute(
        QStringLiteral("INSERT OR REPLACE INTO %1 (id, data_json, sync_status) VALUES (?, ?, ?)").arg(table),
        {id, toJsonText(record), syncStatus});
}

// Whether the server's list holds a pending record already, so that the record may leave.
using ServerHolds = std::function<bool(const Json& pending)>;
// Works out ServerHolds from the server's records; asked only when there are pending records.
using ServerHoldsOf = std::function<ServerHolds(const QList<Json>& serverRecords)>;

// Replaces a record table with the server's records, stored as their texts (one per record, in order), in one
// transaction (a repeated id fails it), then writes back each pending record that the server does not hold yet.
// Returns the table's records afterwards, in table order, made from the records in hand rather than read back: a
// server record takes its sync status, and a pending record written back replaces the server's row of its id and
// so comes last.
QList<Json> refreshRecords(Connection& connection, const QString& table, QList<Json> serverRecords,
                           std::vector<QByteArray> serverTexts, const ServerHoldsOf& serverHoldsOf)
{
    Transaction transaction(connection);
    QList<Json> kept;
    // Read before the DELETE below, which removes pending rows as well as synced ones.
    const QList<Json> pending = recordsOf(connection, table, QStringLiteral(" WHERE sync_status = 'pending'"));
    if (!pending.isEmpty()) {
        // Built only when there are pending records, so a refresh with none skips the cost of
        // keying every server record.
        const ServerHolds serverHolds = serverHoldsOf(serverRecords);
        for (const Json& record : pending) {
            // A pending record without an id is not kept and is lost with the DELETE.
            if (!idOf(record).isEmpty() && !serverHolds(record))
                kept.append(record);
        }
    }
    connection.execute(QStringLiteral("DELETE FROM %1").arg(table));
    Statement insert(connection,
                     QStringLiteral("INSERT INTO %1 (id, data_json, sync_status) VALUES (?, ?, 'synced')").arg(table));
    const std::string synced = toStdString(kSynced);
    QList<Json> records;
    records.reserve(serverRecords.size() + kept.size());
    QHash<QString, qsizetype> positionOf;
    for (qsizetype i = 0; i < serverRecords.size(); ++i) {
        Json& record = serverRecords[i];
        const QString id = idOf(record);
        // Server records without an id are neither stored nor returned; refreshTable left no text
        // for them.
        if (id.isEmpty())
            continue;
        insert.reset();
        insert.bind(1, id);
        insert.bindUtf8(2, serverTexts[size_t(i)]);
        insert.step();
        // Positions are only needed when a pending record may replace a server row.
        if (!kept.isEmpty())
            positionOf.insert(id, records.size());
        record["sync_status"] = synced;
        records.append(std::move(record));
    }
    bool replacedAny = false;
    for (const Json& record : std::as_const(kept)) {
        const QString id = idOf(record);
        // This replaces the server row of the same id, so the pending version wins. Example:
        // server A and B, pending B2 kept under B's id; the table ends with A and B2, and the list
        // [A, B, B2] becomes [A, null, B2], then [A, B2].
        saveRecord(connection, table, id, record, kPending);
        if (const auto position = positionOf.constFind(id); position != positionOf.constEnd()) {
            // Server records are objects: null marks the row the pending record replaced.
            records[*position] = Json();
            replacedAny = true;
        }
        records.append(record);
    }
    transaction.commit();
    // The removal pass runs only when some server row was replaced.
    if (replacedAny)
        records.removeIf([](const Json& record) { return record.is_null(); });
    return records;
}

// What makes two price rules the same rule; the ids, valid-until, priority, reason and status do not count.
struct PricingRuleKey {
    QString product;
    QString branch;
    QString customerTier;
    QString minimumQuantity;
    QString unitPrice;
    Timestamp validFrom;

    friend bool operator==(const PricingRuleKey&, const PricingRuleKey&) = default;
};

size_t qHash(const PricingRuleKey& key, size_t seed = 0)
{
    // Hashes the same members that operator== compares, with validFrom as microseconds since the
    // epoch.
    return qHashMulti(seed, key.product, key.branch, key.customerTier, key.minimumQuantity, key.unitPrice,
                      epochMicros(key.validFrom));
}

QString lowerKey(const Json& value)
{
    return trimmedText(value).toLower();
}

// A number's own shortest text (5000, 5000.0), so that 5000 and "5000" compare equal and 2 and 2.0 do not.
QString numberKey(const Json& value)
{
    // A text with leading zeros such as "007" parses as 7 and keys as "7"; a text that is no
    // number stays lowercased, so "ABC" matches "abc".
    const QString text = lowerKey(value);
    bool whole = false;
    const qint64 integer = text.toLongLong(&whole);
    if (whole)
        return QString::number(integer);
    bool real = false;
    const double number = text.toDouble(&real);
    return real ? shortestDecimal(number) : text;
}

// Nothing when the valid-from is no time: such a rule is never the same as another.
std::optional<PricingRuleKey> pricingRuleKey(const Json& rule)
{
    // Either spelling of the member is read, and the valid-from is compared as an instant, not as
    // text.
    const std::optional<Timestamp> validFrom = tryParseIso(trimmedText(jsonMemberOr(rule, "valid_from", "validFrom")));
    if (!validFrom)
        return std::nullopt;
    return PricingRuleKey{.product = lowerKey(jsonMemberOr(rule, "product_id", "productId")),
                          .branch = lowerKey(jsonMemberOr(rule, "branch_id", "branchId")),
                          .customerTier = lowerKey(jsonMemberOr(rule, "customer_tier", "customerTier")),
                          .minimumQuantity = numberKey(jsonMemberOr(rule, "minimum_quantity", "minimumQuantity")),
                          .unitPrice = numberKey(jsonMemberOr(rule, "unit_price", "unitPrice")),
                          .validFrom = *validFrom};
}

// Branch, product and batch number as texts, untrimmed and with their letter case.
QStringList batchContentKey(const Json& batch)
{
    return {jsonTextOrEmpty(jsonMemberOr(batch, "branch_id", "branchId")),
            jsonTextOrEmpty(jsonMemberOr(batch, "product_id", "productId")),
            jsonTextOrEmpty(jsonMemberOr(batch, "batch_number", "batchNumber"))};
}

// Each rule's key is worked out once; a pending rule then asks the set, not every server rule.
ServerHolds serverPricingRuleHolds(const QList<Json>& serverRules)
{
    // Rules whose valid-from is no time add nothing, and a pending rule of that kind is never
    // held, so it is always kept.
    QSet<PricingRuleKey> serverKeys;
    serverKeys.reserve(serverRules.size());
    for (const Json& rule : serverRules) {
        if (const std::optional<PricingRuleKey> key = pricingRuleKey(rule))
            serverKeys.insert(*key);
    }
    return [serverKeys = std::move(serverKeys)](const Json& pending) {
        const std::optional<PricingRuleKey> key = pricingRuleKey(pending);
        return key && serverKeys.contains(*key);
    };
}

ServerHolds serverBatchHolds(const QList<Json>& serverBatches)
{
    // Content keys and ids are gathered separately: a pending batch is held when some server batch
    // has its content and some server batch has its id, which need not be the same batch.
    QSet<QStringList> serverContents;
    QSet<QString> serverIds;
    for (const Json& batch : serverBatches) {
        // Values that are not objects add neither a content key nor an id.
        if (!batch.is_object())
            continue;
        serverContents.insert(batchContentKey(batch));
        serverIds.insert(jsonTextOrEmpty(jsonMember(batch, "id")));
    }
    return [serverContents = std::move(serverContents), serverIds = std::move(serverIds)](const Json& pending) {
        return serverContents.contains(batchContentKey(pending)) && serverIds.contains(idOf(pending));
    };
}

// Refreshes a record table with the server's records (see refreshRecords). The records' texts are written out on
// every core first: tens of thousands of them would hold the database's thread for long.
QCoro::Task<QList<Json>> refreshTable(LocalDatabase& database, QString table, QList<Json> serverRecords,
                                      ServerHoldsOf serverHoldsOf)
{
    // One text slot per record; slots of records without an id stay empty, and refreshRecords
    // skips those same records, so an empty slot is never bound.
    std::vector<QByteArray> texts(size_t(serverRecords.size()));
    const QList<Json>& records = serverRecords;
    auto writing = inParallelSlices(records.size(), [&records, &texts](qsizetype begin, qsizetype end) {
        const LentPoolPlace lent;
        for (qsizetype i = begin; i < end; ++i) {
            if (!idOf(records.at(i)).isEmpty())
                texts[size_t(i)] = toJsonBytes(records.at(i));
        }
    });
    // Awaited before the database work starts, so every text is ready when the transaction binds
    // it.
    co_await std::move(writing);
    // The lambda is mutable so that the captured lists and texts can be moved into refreshRecords.
    auto refreshing = database.run([table, serverRecords = std::move(serverRecords), texts = std::move(texts),
                                    serverHoldsOf](Connection& connection) mutable {
        // Moved on, so that they are freed on this thread.
        return refreshRecords(connection, table, std::move(serverRecords), std::move(texts), serverHoldsOf);
    });
    co_return co_await std::move(refreshing);
}

void checkRecordId(const Json& record, const QString& missingIdMessage)
{
    if (idOf(record).isEmpty())
        throw ArgumentError(missingIdMessage);
}

}  // namespace

CommercialCache::CommercialCache(LocalDatabase& database) : m_database(database) {}

// --- Promotions ---

QCoro::Task<> CommercialCache::cachePromotions(QList<Json> promotions)
{
    // Pending promotions are read into a map by id, then only synced rows are deleted, so local
    // edits stay. Each server promotion with an id and a name is written as synced, except one
    // whose pending local record of the same id differs; a matching one replaces the pending row.
    // Synced promotions the server no longer lists are gone.
    auto caching = m_database.run([promotions = std::move(promotions)](Connection& connection) {
        Transaction transaction(connection);
        QHash<QString, Json> pending;
        for (const Row& row :
             connection.query(QStringLiteral("SELECT * FROM promotions WHERE sync_status = ?"), {kPending}))
            pending.insert(row.text(QStringLiteral("id")), rowToJson(row));
        connection.execute(QStringLiteral("DELETE FROM promotions WHERE sync_status = ?"), {kSynced});
        for (const Json& promotion : promotions) {
            const QString id = idOf(promotion);
            if (id.isEmpty() || trimmedText(jsonMember(promotion, "name")).isEmpty())
                continue;
            const auto local = pending.constFind(id);
            // A differing pending record wins; the server's version is skipped until the local one
            // is uploaded.
            if (local != pending.constEnd() && !promotionRecordsMatch(*local, promotion))
                continue;
            writePromotion(connection, promotion, kSynced, UsageCountKeys::EitherCase);
        }
        transaction.commit();
    });
    co_await std::move(caching);
}

QCoro::Task<QList<Row>> CommercialCache::localPromotions()
{
    auto reading = m_database.run([](Connection& connection) {
        // start_at IS NULL sorts 0 before 1, so promotions with a start come first, newest start
        // first, ties by id descending, and those without a start come last.
        return connection.query(
            QStringLiteral("SELECT * FROM promotions ORDER BY start_at IS NULL, start_at DESC, id DESC"));
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> CommercialCache::saveLocalPromotion(Json promotion, QString syncStatus)
{
    // Checked before the database is touched; an empty id or name after trimming throws
    // ArgumentError.
    if (idOf(promotion).isEmpty() || trimmedText(jsonMember(promotion, "name")).isEmpty())
        throw ArgumentError(QStringLiteral("ID dan nama promosi wajib diisi"));
    auto saving = m_database.run([promotion = std::move(promotion), syncStatus](Connection& connection) {
        // Local saves read only usage_count, unlike server records in cachePromotions.
        writePromotion(connection, promotion, syncStatus, UsageCountKeys::SnakeCase);
    });
    co_await std::move(saving);
}

// Compares id, name, description, active, start, end, usage limit and rule after normalising each;
// usage count and sync status do not count. Example: end_at "...Z" locally and the same instant as
// endAt with an offset on the server still match.
bool CommercialCache::promotionRecordsMatch(const Json& local, const Json& server)
{
    const auto sameText = [&](const char* key) {
        return trimmedText(jsonMember(local, key)) == trimmedText(jsonMember(server, key));
    };
    const auto sameBound = [&](const char* key, const char* camelKey) {
        return boundKey(jsonMemberOr(local, key, camelKey)) == boundKey(jsonMemberOr(server, key, camelKey));
    };
    return sameText("id") && sameText("name") && sameText("description") &&
           countsAsActive(jsonMember(local, "active")) == countsAsActive(jsonMember(server, "active")) &&
           sameBound("start_at", "startAt") && sameBound("end_at", "endAt") &&
           usageLimitKey(jsonMemberOr(local, "usage_limit", "usageLimit")) ==
               usageLimitKey(jsonMemberOr(server, "usage_limit", "usageLimit")) &&
           canonicalRuleText(jsonMemberOr(local, "rule_json", "ruleJson")) ==
               canonicalRuleText(jsonMemberOr(server, "rule_json", "ruleJson"));
}

QString CommercialCache::promotionRuleJson(const Json& rule)
{
    // Null stores the text {}, objects and arrays their JSON text, and any other value its text as
    // jsonText gives it, so a rule sent as text is stored unchanged.
    if (rule.is_null())
        return QStringLiteral("{}");
    if (rule.is_object() || rule.is_array())
        return toJsonText(rule);
    return jsonText(rule);
}

// --- Price rules ---

QCoro::Task<QList<Json>> CommercialCache::cachePricingRules(QList<Json> rules)
{
    // Returns the table after the refresh: the server's rules plus the pending rules it does not
    // yet hold.
    auto refreshing = refreshTable(m_database, kPricingRules, std::move(rules), serverPricingRuleHolds);
    co_return co_await std::move(refreshing);
}

QCoro::Task<QList<Json>> CommercialCache::localPricingRules()
{
    // Every rule in table order, each carrying the row's sync status as its sync_status member.
    auto reading = m_database.run([](Connection& connection) { return recordsOf(connection, kPricingRules); });
    co_return co_await std::move(reading);
}

QCoro::Task<> CommercialCache::saveLocalPricingRule(Json rule, QString syncStatus)
{
    // Throws ArgumentError before the database is touched when the id is empty after trimming.
    checkRecordId(rule, QStringLiteral("ID aturan harga wajib diisi"));
    auto saving = m_database.run([rule = std::move(rule), syncStatus](Connection& connection) {
        // The status is stored as given; only rows marked pending survive a later refresh.
        saveRecord(connection, kPricingRules, idOf(rule), rule, syncStatus);
    });
    co_await std::move(saving);
}

// --- Inventory batches ---

QCoro::Task<QList<Json>> CommercialCache::cacheInventoryBatches(QList<Json> batches)
{
    // Batches use serverBatchHolds: a pending batch leaves once the server lists both its content
    // and its id.
    auto refreshing = refreshTable(m_database, kInventoryBatches, std::move(batches), serverBatchHolds);
    co_return co_await std::move(refreshing);
}

QCoro::Task<QList<Json>> CommercialCache::localInventoryBatches()
{
    auto reading = m_database.run([](Connection& connection) { return recordsOf(connection, kInventoryBatches); });
    co_return co_await std::move(reading);
}

QCoro::Task<> CommercialCache::saveLocalInventoryBatch(Json batch, QString syncStatus)
{
    checkRecordId(batch, QStringLiteral("ID batch wajib diisi"));
    auto saving = m_database.run([batch = std::move(batch), syncStatus](Connection& connection) {
        saveRecord(connection, kInventoryBatches, idOf(batch), batch, syncStatus);
    });
    co_await std::move(saving);
}

// --- Loyalty states ---

QCoro::Task<QList<Row>> CommercialCache::localLoyaltyStates()
{
    auto reading = m_database.run([](Connection& connection) {
        return connection.query(QStringLiteral("SELECT customer_id, points, consent FROM loyalty_local_state"));
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> CommercialCache::saveLocalLoyaltyState(QString customerId, qint64 points, std::optional<bool> consent)
{
    auto saving = m_database.run([customerId, points, consent](Connection& connection) {
        // With no consent given, the stored consent of the existing row is kept; a missing row or
        // null consent stores 0.
        qint64 storedConsent = 0;
        if (consent) {
            storedConsent = *consent ? 1 : 0;
        } else {
            const QList<Row> current = connection.query(
                QStringLiteral("SELECT consent FROM loyalty_local_state WHERE customer_id = ?"), {customerId});
            if (!current.isEmpty())
                storedConsent = current.first().optionalInteger(QStringLiteral("consent")).value_or(0);
        }
        // Points are always overwritten with the value given.
        connection.execute(kSaveLoyaltyState, {customerId, points, storedConsent});
    });
    co_await std::move(saving);
}

QCoro::Task<> CommercialCache::saveLocalLoyaltyStates(QList<LoyaltyState> states)
{
    // One prepared statement is reused for every state inside one transaction; consent is written
    // as 1 only when state.consent tests true, otherwise 0, with no read of the existing value.
    auto saving = m_database.run([states = std::move(states)](Connection& connection) {
        Transaction transaction(connection);
        Statement save(connection, kSaveLoyaltyState);
        for (const LoyaltyState& state : states) {
            save.reset();
            save.bindAll({state.customerId, state.points, qint64(state.consent ? 1 : 0)});
            save.step();
        }
        transaction.commit();
    });
    co_await std::move(saving);
}

}  // namespace tessaly
