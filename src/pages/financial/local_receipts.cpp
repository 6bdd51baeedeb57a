/*
 * Builds the closing receipt and the sales report receipt from the terminal's local database.
 * localClosingReceipt first reads the closings record and its stored snapshot. neededLedger then
 * says which figures the snapshot lacks, and only those are queried: item rows, unvoided sales and
 * the refund sum for the record's branch and days. closingReceiptContent merges the sources,
 * preferring the snapshot's figures, and buildClosingReceipt renders the result.
 * localSalesReportReceipt reads every unvoided sale between two dates and passes them to
 * buildSalesReportReceipt. Both are coroutines that await each database step in turn.
 */
#include "pages/financial/local_receipts.h"

#include "core/app_error.h"
#include "core/row_json.h"
#include "data/database/closing_store.h"
#include "data/database/local_database.h"
#include "data/database/period_sales.h"
#include "data/database/sqlite/connection.h"
#include "data/documents/closing_receipt.h"
#include "data/documents/sales_report_receipt.h"
#include "domain/json_reading.h"
#include "pages/financial/closing_report_dialog.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"

#include <QHash>
#include <QList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace tessaly {

namespace {

// What the closing receipt is made of: the closing record (its columns), its snapshot, and what the terminal's
// ledger holds for the closing's branch and days; a ledger part the snapshot makes unneeded is not read (nothing).
struct LocalClosingSources {
    // The closings row as JSON, its columns by name; the money figures and the status always come
    // from here.
    Json record;
    Json snapshot = Json::object();
    // The sales not voided: payment_method, total and discount.
    std::optional<QList<Json>> sales;
    // Per product: name, qty and subtotal.
    std::optional<QList<Json>> itemRows;
    // The summed refund_amount of the closing's sales returns, read only when the snapshot has no
    // "returns".
    std::optional<qint64> refunds;
};

bool englishReceipt(const QString& languageCode)
{
    // Only a code starting with "en" in any case gives English, e.g. "en-US" or "EN"; any other
    // code, the empty one included, gives the Indonesian words.
    return languageCode.toLower().startsWith(QLatin1String("en"));
}

// A snapshot figure that counts whole units: a number without its fraction, a text read as the page reads numbers.
qint64 wholeUnits(const Json& value)
{
    // Signed integers are read directly; unsigned ones go through numValue instead.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? numValue(value) : value.get<qint64>();
    if (value.is_number_float()) {
        // A float is cut toward zero, e.g. 12.9 gives 12 and -3.7 gives -3; infinities, NaN and
        // magnitudes at or past the qint64 limit give 0 rather than an out-of-range conversion.
        const double number = std::trunc(value.get<double>());
        const bool fits = std::isfinite(number) && std::abs(number) < double(std::numeric_limits<qint64>::max());
        return fits ? qint64(number) : 0;
    }
    // Texts and every other kind of value are read by numValue.
    return numValue(value);
}

const Json& firstPresentMember(const Json& object, std::initializer_list<const char*> keys)
{
    // Tries the keys in the order given and returns the first member that is not null, so an entry
    // with both "qty" and "quantity" uses "qty".
    for (const char* key : keys) {
        const Json& value = jsonMember(object, key);
        if (!value.is_null())
            return value;
    }
    return jsonMember(object, "");
}

const Json* listMember(const Json& object, std::initializer_list<const char*> keys)
{
    // Like firstPresentMember, but only arrays count: a key holding an object or a text is passed
    // over, and nullptr means none of the keys holds a list.
    for (const char* key : keys) {
        const Json& value = jsonMember(object, key);
        if (value.is_array())
            return &value;
    }
    return nullptr;
}

QString methodOr(const Json& value)
{
    // A null payment method is grouped under "Lainnya"; any other value is taken as its text.
    return value.is_null() ? QStringLiteral("Lainnya") : jsonText(value);
}

// The amounts per method, in the order the methods first occur.
class PaymentTotals {
public:
    // m_places maps each method to its index in m_payments, so a repeated method adds to its entry
    // and a new one is appended; e.g. Cash 10, QRIS 5, Cash 3 gives [Cash 13, QRIS 5]. Methods are
    // compared exactly, so "cash" and "Cash" stay apart.
    void add(const QString& method, qint64 amount)
    {
        const auto found = m_places.constFind(method);
        if (found != m_places.constEnd()) {
            m_payments[*found].amount += amount;
            return;
        }
        m_places.insert(method, m_payments.size());
        m_payments.append({method, amount});
    }
    QList<ClosingReceiptContent::Payment> payments() const { return m_payments; }

private:
    // Index of each method's entry in m_payments; only add writes either member, keeping them in
    // step.
    QHash<QString, qsizetype> m_places;
    QList<ClosingReceiptContent::Payment> m_payments;
};

QList<ClosingReceiptContent::Payment> closingPayments(const LocalClosingSources& sources)
{
    // Only one source is used, never a mix: the snapshot's "payments" object (method to amount),
    // else its "payment_summary" list, else each unvoided sale's total under its method. With
    // neither snapshot source and no sales read, the list is empty.
    PaymentTotals totals;
    const Json& payments = jsonMember(sources.snapshot, "payments");
    const Json& summary = jsonMember(sources.snapshot, "payment_summary");
    if (payments.is_object()) {
        for (const auto& [method, amount] : payments.items())
            totals.add(fromStdString(method), numValue(amount));
    } else if (summary.is_array()) {
        for (const Json& entry : summary) {
            if (entry.is_object())
                totals.add(methodOr(jsonMember(entry, "payment_method")), numValue(jsonMember(entry, "amount")));
        }
    } else {
        for (const Json& sale : sources.sales.value_or(QList<Json>{}))
            totals.add(methodOr(jsonMember(sale, "payment_method")), numValue(jsonMember(sale, "total")));
    }
    return totals.payments();
}

void addClosingItems(ClosingReceiptContent& content, const LocalClosingSources& sources)
{
    // The quantity's text is kept as written for display, with a null shown as "0", while its real
    // reading is added to the receipt's total quantity.
    const auto add = [&content](QString name, const Json& quantity, const Json& subtotal) {
        content.items.append(
            {std::move(name), quantity.is_null() ? QStringLiteral("0") : jsonText(quantity), numValue(subtotal)});
        content.quantity += realReading(quantity);
    };
    // A snapshot list under "items", else "product_summary", replaces the ledger rows entirely;
    // entries that are not objects are skipped, a nameless product shows "-", and each field
    // accepts either of its two key names.
    if (const Json* items = listMember(sources.snapshot, {"items", "product_summary"})) {
        for (const Json& item : *items) {
            if (!item.is_object())
                continue;
            const Json& name = firstPresentMember(item, {"name", "product_name"});
            add(name.is_null() ? QStringLiteral("-") : jsonText(name), firstPresentMember(item, {"qty", "quantity"}),
                firstPresentMember(item, {"subtotal", "revenue"}));
        }
        return;
    }
    // Without a snapshot list the per-product ledger rows are used; if they were not read, no
    // items are added.
    for (const Json& row : sources.itemRows.value_or(QList<Json>{}))
        add(jsonMemberText(row, "name"), jsonMember(row, "qty"), jsonMember(row, "subtotal"));
}

qint64 salesSum(const LocalClosingSources& sources, const char* key)
{
    // Sums one column over the unvoided sales read from the ledger; 0 when the sales were not
    // read.
    qint64 sum = 0;
    for (const Json& sale : sources.sales.value_or(QList<Json>{}))
        sum += numValue(jsonMember(sale, key));
    return sum;
}

QString closingTitle(const Json& record, bool english)
{
    const Json& type = jsonMember(record, "period_type");
    // A missing type counts as daily. DAILY and MONTHLY are first mapped to Indonesian so both
    // spellings reach one word, then mapped back for English; e.g. "monthly" gives "TUTUP BULANAN"
    // or "CLOSING MONTHLY", and an unknown "weekly" stays "WEEKLY".
    QString word = type.is_null() ? QStringLiteral("HARIAN") : jsonText(type).toUpper();
    if (word == QLatin1String("DAILY"))
        word = QStringLiteral("HARIAN");
    else if (word == QLatin1String("MONTHLY"))
        word = QStringLiteral("BULANAN");
    if (english && word == QLatin1String("HARIAN"))
        word = QStringLiteral("DAILY");
    else if (english && word == QLatin1String("BULANAN"))
        word = QStringLiteral("MONTHLY");
    return (english ? QStringLiteral("CLOSING ") : QStringLiteral("TUTUP ")) + word;
}

// Which parts of the ledger the snapshot leaves to be read.
struct NeededLedger {
    bool sales = false;
    bool items = false;
    bool refunds = false;
};

NeededLedger neededLedger(const Json& snapshot)
{
    NeededLedger needed;
    // Sales are needed when the snapshot lacks a payment source, the discount or the transaction
    // count, because each of those falls back to the sales list. These tests mirror the fallbacks
    // in closingPayments, addClosingItems and closingReceiptContent, so a change on one side needs
    // the same change on the other.
    needed.sales =
        (!jsonMember(snapshot, "payments").is_object() && !jsonMember(snapshot, "payment_summary").is_array()) ||
        jsonMember(snapshot, "discount").is_null() ||
        firstPresentMember(snapshot, {"transaction_count", "transactions"}).is_null();
    needed.items = listMember(snapshot, {"items", "product_summary"}) == nullptr;
    needed.refunds = jsonMember(snapshot, "returns").is_null();
    return needed;
}

QList<Json> jsonRows(const QList<Row>& rows)
{
    QList<Json> converted;
    converted.reserve(rows.size());
    for (const Row& row : rows)
        converted.append(rowToJson(row));
    return converted;
}

// In SQLite, IS NOT treats NULL as a value, so a sale with a null status counts as not voided; <>
// would drop it.
const QString kNotVoided = QStringLiteral("status IS NOT 'VOIDED'");

// The receipt of the closing: the snapshot's figures where it has them, else the ledger's; the record's own
// figures; the page's words for the language code.
ClosingReceiptContent closingReceiptContent(const LocalClosingSources& sources, const QString& languageCode)
{
    const Json& record = sources.record;
    const Json& snapshot = sources.snapshot;
    const bool english = englishReceipt(languageCode);
    ClosingReceiptContent content;
    content.title = closingTitle(record, english);
    content.documentNumber = jsonMemberText(record, "document_number");
    // An empty document number falls back to the record's id.
    if (content.documentNumber.isEmpty())
        content.documentNumber = jsonMemberText(record, "id");
    content.periodStart = jsonMemberText(record, "period_start");
    content.periodEnd = jsonMemberText(record, "period_end");
    content.actorId = jsonMemberText(record, "actor_id");
    content.summaryHeading = financeLabel(QStringLiteral("RINGKASAN TRANSAKSI"), languageCode);
    content.paymentHeading = financeLabel(QStringLiteral("REKAP PEMBAYARAN"), languageCode);
    content.itemHeading = financeLabel(QStringLiteral("DETAIL BARANG"), languageCode);

    addClosingItems(content, sources);
    content.payments = closingPayments(sources);
    const Json& discount = jsonMember(snapshot, "discount");
    // The snapshot's discount wins; otherwise it is the sum of the discounts of the unvoided
    // sales.
    content.discount = discount.is_null() ? salesSum(sources, "discount") : wholeUnits(discount);
    const Json& returns = jsonMember(snapshot, "returns");
    content.returns = returns.is_null() ? sources.refunds.value_or(0) : wholeUnits(returns);
    const Json& transactions = firstPresentMember(snapshot, {"transaction_count", "transactions"});
    // The snapshot's count, under either key, wins; otherwise it is the number of unvoided sales
    // read.
    content.transactions =
        transactions.is_null() ? sources.sales.value_or(QList<Json>{}).size() : wholeUnits(transactions);

    content.revenue = numValue(jsonMember(record, "revenue"));
    content.tax = numValue(jsonMember(record, "tax"));
    content.hpp = numValue(jsonMember(record, "hpp"));
    content.expenses = numValue(jsonMember(record, "expenses"));
    content.expectedCash = numValue(jsonMember(record, "expected_cash"));
    content.countedCash = numValue(jsonMember(record, "counted_cash"));
    content.difference = numValue(jsonMember(record, "difference"));
    content.status = FinancialManagementPage::closingStatus(record);
    return content;
}

}  // namespace

QCoro::Task<QByteArray> localClosingReceipt(LocalDatabase& database, QString closingId, QString languageCode)
{
    // Runs on the database's connection; a missing record throws StateError, which reaches the
    // caller through the co_await below.
    auto reading = database.run([closingId](Connection& connection) {
        const QList<Row> found = connection.query(QStringLiteral("SELECT * FROM closings WHERE id = ?"), {closingId});
        if (found.isEmpty())
            throw StateError(QStringLiteral("Dokumen tutup lokal tidak ditemukan"));
        LocalClosingSources sources;
        sources.record = rowToJson(found.first());
        const Json& stored = jsonMember(sources.record, "snapshot");
        // A null snapshot column is parsed as "{}", so such a record takes every figure from the
        // ledger.
        sources.snapshot = closingSnapshotFromText(stored.is_null() ? QStringLiteral("{}") : jsonText(stored));
        return sources;
    });
    LocalClosingSources sources = co_await std::move(reading);

    const QString branch = jsonMemberText(sources.record, "branch_id");
    const QString start = jsonMemberText(sources.record, "period_start");
    const QString periodEnd = jsonMemberText(sources.record, "period_end");
    // The first ten characters of period_end are read as an ISO day, and the day after it becomes
    // the exclusive upper bound, so every sale on the last day is inside. If that day is not
    // valid, period_end itself is the bound.
    const QDate lastDay = QDate::fromString(periodEnd.left(10), Qt::ISODate);
    const QString endBefore = lastDay.isValid() ? lastDay.addDays(1).toString(Qt::ISODate) : periodEnd;
    const NeededLedger needed = neededLedger(sources.snapshot);
    // Item rows are fetched only when the snapshot has no product list.
    if (needed.items) {
        auto items = database.closings().localClosingItemRows(branch, endBefore, start);
        sources.itemRows = jsonRows(co_await std::move(items));
    }
    if (needed.sales || needed.refunds) {
        // Sales and refunds share one database run. A part that is not queried stays nullopt, and
        // the fallbacks in closingReceiptContent treat it as absent.
        auto ledger = database.run([branch, start, endBefore, needed](Connection& connection) {
            std::pair<std::optional<QList<Row>>, std::optional<qint64>> read;
            if (needed.sales) {
                read.first = connection.query(
                    QStringLiteral("SELECT payment_method, total, discount FROM sales_history WHERE branch_id = ? "
                                   "AND occurred_at >= ? AND occurred_at < ? AND ") +
                        kNotVoided + QStringLiteral(" ORDER BY occurred_at, id"),
                    {branch, start, endBefore});
            }
            if (needed.refunds) {
                const QList<Row> sum = connection.query(
                    QStringLiteral("SELECT COALESCE(SUM(refund_amount), 0) AS refunds FROM sales_returns "
                                   "WHERE branch_id = ? AND occurred_at >= ? AND occurred_at < ?"),
                    {branch, start, endBefore});
                // COALESCE makes an aggregate with no matching returns give 0, and the query still
                // yields one row, so first() has a row to read.
                read.second = numValue(jsonMember(rowToJson(sum.first()), "refunds"));
            }
            return read;
        });
        const auto read = co_await std::move(ledger);
        if (read.first)
            sources.sales = jsonRows(*read.first);
        sources.refunds = read.second;
    }
    auto building = buildClosingReceipt(closingReceiptContent(sources, languageCode));
    co_return co_await std::move(building);
}

// Unlike the closing queries, there is no branch filter. The start bound is the bare ISO date,
// which sorts before any time on that day; the end bound is built from the last day's 23:59:59 by
// inclusiveEndBound.
QCoro::Task<QByteArray> localSalesReportReceipt(LocalDatabase& database, QDate start, QDate end, QString languageCode)
{
    SalesReportContent content;
    content.english = englishReceipt(languageCode);
    content.periodStart = start.toString(Qt::ISODate);
    content.periodEnd = end.toString(Qt::ISODate);
    auto reading = database.run([from = content.periodStart, to = content.periodEnd](Connection& connection) {
        const QList<Row> rows = connection.query(
            QStringLiteral("SELECT occurred_at, payment_method, total FROM sales_history WHERE occurred_at >= ? "
                           "AND occurred_at < ? AND ") +
                kNotVoided + QStringLiteral(" ORDER BY occurred_at"),
            {from, inclusiveEndBound(to + QStringLiteral("T23:59:59"))});
        QList<SalesReportContent::Sale> sales;
        sales.reserve(rows.size());
        for (const Row& row : rows) {
            const Json sale = rowToJson(row);
            // Time and method are kept as text; the total goes through numValue.
            sales.append({jsonMemberText(sale, "occurred_at"), jsonMemberText(sale, "payment_method"),
                          numValue(jsonMember(sale, "total"))});
        }
        return sales;
    });
    content.sales = co_await std::move(reading);
    auto building = buildSalesReportReceipt(std::move(content));
    co_return co_await std::move(building);
}

}  // namespace tessaly
