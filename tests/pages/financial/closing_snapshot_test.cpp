/*
 * Tests how a local closing is computed and stored, and how a typed cash count is read. Helpers
 * insert sales headers, sale lines, returns and other rows into the fixture database, then read
 * the saved snapshot back as JSON. The largest test fills one day with sales, returns, shifts,
 * cash rows, expenses and card fees, and checks every derived figure with its arithmetic. Other
 * tests cover an empty day, byte-for-byte agreement between the hand-written snapshot text and the
 * JSON serializer, the refusal when a sold line has no historical cost, and readCashCount on
 * grouped, empty and overflowing input.
 */
#include "book_closing_support.h"
#include "financial_fixture.h"

#include "core/app_error.h"
#include "data/database/device_record.h"
#include "pages/financial/book_closing_dialogs.h"
#include "pages/financial/closing_snapshot.h"
#include "pages/financial/financial_management_page.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

// QCOMPARE of two JSON values weighs a conversion to qfloat16, which must then be a complete type.
#include <QFloat16>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <optional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Used as both start and end of the closed period.
const QDate kDay(2023, 11, 15);

void addLine(FinancialFixture& f, const QString& saleId, const QString& productId, double quantity, double returned,
             qint64 price, std::optional<qint64> cost)
{
    // A missing cost is stored as SQL NULL in unit_cost_at_sale, the case the refusal test depends
    // on.
    f.execute(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, returned_quantity, unit_price, "
                             "unit_cost_at_sale) VALUES (?, ?, ?, ?, ?, ?)"),
              {saleId, productId, quantity, returned, price, cost ? SqlValue(*cost) : SqlValue(nullptr)});
}

void addSaleHeader(FinancialFixture& f, const QString& id, const QString& at, qint64 total, const QString& method,
                   const QString& status = QStringLiteral("COMPLETED"))
{
    // Tax and discount are fixed at 0 and item_count at 1; the status defaults to COMPLETED.
    f.execute(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, tax, discount, "
                             "total, item_count, payment_method, status) VALUES (?, ?, 'BRANCH-001', 'KSR-1', 0, 0, "
                             "?, 1, ?, ?)"),
              {id, at, total, method, status});
}

void addReturn(FinancialFixture& f, const QString& id, const QString& saleId, const QString& at, qint64 refund,
               const QString& method)
{
    // Each return is one unit of P-1 for BRANCH-001, with the given refund amount and method.
    f.execute(QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, "
                             "refund_amount, reason, actor_id, branch_id, refund_method) VALUES (?, ?, ?, 'P-1', 1, ?, "
                             "'rusak', 'USR-001', 'BRANCH-001', ?)"),
              {id, at, saleId, refund, method});
}

Json savedSnapshot(FinancialFixture& f, const QString& id)
{
    // Takes the first matching closing and parses its snapshot text.
    return parseJson(f.query(QStringLiteral("SELECT snapshot FROM closings WHERE id = ?"), {id})
                         .first()
                         .text(QStringLiteral("snapshot")));
}

}  // namespace

class ClosingSnapshotTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDayOfSalesReturnsShiftsAndCashGivesItsFigures()
    {
        FinancialFixture f;
        // Only P-1 has a product row, so P-9 later appears under its id.
        f.execute(QStringLiteral("INSERT INTO products (id, name, price) VALUES ('P-1', 'Teh', 5000)"));
        // Paid by card, with a return of 2000 recorded tomorrow: it still lowers this sale's share of revenue.
        addSaleHeader(f, QStringLiteral("S-2"), QStringLiteral("2023-11-15T10:00:00.000"), 12000,
                      QStringLiteral("Kartu"));
        addLine(f, QStringLiteral("S-2"), QStringLiteral("P-1"), 2, 0, 5000, 3000);
        // P-9 is fully returned and has no cost: it adds no quantity and no cost, and it does not
        // block the closing.
        addLine(f, QStringLiteral("S-2"), QStringLiteral("P-9"), 1, 1, 2000, std::nullopt);
        addReturn(f, QStringLiteral("R-2"), QStringLiteral("S-2"), QStringLiteral("2023-11-16T08:00:00.000"), 2000,
                  QStringLiteral("Kartu"));
        addSaleHeader(f, QStringLiteral("S-1"), QStringLiteral("2023-11-15T09:00:00.000"), 7500,
                      QStringLiteral("Tunai"));
        // 1.5 × 3333 = 4999.5, which rounds to 5000 in the cost of goods.
        addLine(f, QStringLiteral("S-1"), QStringLiteral("P-1"), 1.5, 0, 5000, 3333);
        // With an empty payment method, this sale is counted under "Lainnya".
        addSaleHeader(f, QStringLiteral("S-3"), QStringLiteral("2023-11-15T11:00:00.000"), 1000, QString());
        addLine(f, QStringLiteral("S-3"), QStringLiteral("P-9"), 1, 0, 1000, 400);
        // Voided: left out of the count, the revenue and the cash sales.
        addSaleHeader(f, QStringLiteral("S-V"), QStringLiteral("2023-11-15T12:00:00.000"), 9000,
                      QStringLiteral("Tunai"), QStringLiteral("VOIDED"));
        // Midnight of the 16th lies outside the closed day, as do the expense and card fee at the
        // same instant.
        addSaleHeader(f, QStringLiteral("S-next"), QStringLiteral("2023-11-16T00:00:00.000"), 9000,
                      QStringLiteral("Tunai"));
        // A sale of an earlier day returned today, in cash: a return and a cash refund, no revenue.
        addSaleHeader(f, QStringLiteral("S-old"), QStringLiteral("2023-11-10T09:00:00.000"), 4000,
                      QStringLiteral("Tunai"));
        addLine(f, QStringLiteral("S-old"), QStringLiteral("P-1"), 1, 1, 4000, 2000);
        // Refund method "tunai" in lowercase still counts as a cash refund: 4000 leaves expected
        // cash.
        addReturn(f, QStringLiteral("R-old"), QStringLiteral("S-old"), QStringLiteral("2023-11-15T15:00:00.000"), 4000,
                  QStringLiteral("tunai"));
        // Open since yesterday: its float counts; one closed before the day does not.
        f.execute(
            QStringLiteral("INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, opening_cash, status) "
                           "VALUES ('SH-1', 'BRANCH-001', 'KSR-1', '2023-11-14T20:00:00.000', 100000, 'OPEN')"));
        // This shift closed before the day, so its 50000 float is not counted.
        f.execute(
            QStringLiteral("INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, opening_cash, "
                           "closed_at, status) VALUES ('SH-0', 'BRANCH-001', 'KSR-2', '2023-11-14T08:00:00.000', "
                           "50000, '2023-11-14T22:00:00.000', 'CLOSED')"));
        // The four rows total 26700, but only part of them reaches cash_movements, which comes out
        // at 19000.
        const char* const cashRows[][3] = {{"CASH_OUT_IN", "1000", "Tunai"},
                                           {"DEPOSIT", "20000", "cash"},
                                           {"CASH_IN", "5000", "QRIS"},
                                           {"ADJUST", "700", "Tunai"}};
        // Gives the rows ids CT-1 to CT-4.
        int n = 0;
        for (const auto& row : cashRows)
            f.execute(
                QStringLiteral("INSERT INTO cash_transactions (id, occurred_at, branch_id, type, amount, method, "
                               "actor_id) VALUES (?, '2023-11-15T13:00:00.000', 'BRANCH-001', ?, ?, ?, 'USR-001')"),
                {QStringLiteral("CT-%1").arg(++n), QString::fromLatin1(row[0]),
                 QString::fromLatin1(row[1]).toLongLong(), QString::fromLatin1(row[2])});
        // Expenses of the day whatever their status; the next day's expense and card fee count nowhere.
        f.execute(
            QStringLiteral("INSERT INTO expenses (id, occurred_at, branch_id, category, amount, actor_id, status) "
                           "VALUES ('E-1', '2023-11-15T14:00:00.000', 'BRANCH-001', 'Listrik', 3000, 'USR-001', "
                           "'REJECTED'), ('E-2', '2023-11-16T00:00:00.000', 'BRANCH-001', 'Air', 900, "
                           "'USR-001', 'APPROVED')"));
        // F-1's 240 fee is added to expenses; F-2 falls on the next day.
        f.execute(
            QStringLiteral("INSERT INTO merchant_card_fees (id, sale_id, branch_id, occurred_at, gross_amount, "
                           "fee_amount, actor_id) VALUES ('F-1', 'S-2', 'BRANCH-001', '2023-11-15T10:00:00.000', "
                           "12000, 240, 'USR-001'), ('F-2', 'S-next', 'BRANCH-001', '2023-11-16T00:00:00.000', "
                           "9000, 180, 'USR-001')"));
        f.open();

        const std::optional<QString> id =
            awaitTask(f.page->saveLocalClosing(QStringLiteral("DAILY"), kDay, kDay, 130000, false));
        QVERIFY(id);
        const Json s = savedSnapshot(f, *id);
        QStringList keys;
        for (const auto& [key, value] : s.items())
            keys << QString::fromStdString(key);
        // Asserts the exact key order, so the snapshot keeps its keys in insertion order.
        QCOMPARE(keys, (QStringList{"transaction_count",
                                    "quantity",
                                    "discount",
                                    "returns",
                                    "revenue",
                                    "cost_of_goods",
                                    "gross_profit",
                                    "expenses",
                                    "net_operating_result",
                                    "receivables",
                                    "payables",
                                    "high_value_stock",
                                    "previous_revenue",
                                    "revenue_change_percent",
                                    "tax",
                                    "taxes",
                                    "expected_cash",
                                    "opening_float",
                                    "cash_movements",
                                    "physical_cash",
                                    "cash_variance",
                                    "transactions",
                                    "discounts",
                                    "payments",
                                    "payment_summary",
                                    "items",
                                    "receipt_details",
                                    "closing_source",
                                    "terminal_id"}));
        // S-1, S-2 and S-3; the voided sale and the sales of other days are not counted.
        QCOMPARE(s.at("transaction_count"), Json(3));
        // Net of returned units: 2 + (1 − 1) + 1.5 + 1 = 4.5.
        QCOMPARE(s.at("quantity"), Json(4.5));
        // Only R-old is dated on the day; R-2 still lowers S-2's revenue.
        QCOMPARE(s.at("returns"), Json(4000));
        // 7500 + (12000 − 2000) + 1000
        QCOMPARE(s.at("revenue"), Json(18500));
        // 6000 + round(4999.5) + 400
        QCOMPARE(s.at("cost_of_goods"), Json(11400));
        // 18500 − 11400.
        QCOMPARE(s.at("gross_profit"), Json(7100));
        // The rejected 3000 expense plus the 240 card fee.
        QCOMPARE(s.at("expenses"), Json(3240));
        // 7100 − 3240.
        QCOMPARE(s.at("net_operating_result"), Json(3860));
        // Only SH-1, which was still open going into the day.
        QCOMPARE(s.at("opening_float"), Json(100000));
        QCOMPARE(s.at("cash_movements"), Json(19000));
        // 19000 + 7500 + 100000 − 4000
        QCOMPARE(s.at("expected_cash"), Json(122500));
        // 130000 counted − 122500 expected.
        QCOMPARE(s.at("cash_variance"), Json(7500));
        // Grouped by payment method, with card revenue net of its return: 12000 − 2000.
        QCOMPARE(s.at("payments"), parseJson(QStringLiteral(R"({"Tunai":7500,"Kartu":10000,"Lainnya":1000})")));
        QCOMPARE(s.at("payment_summary").at(1),
                 parseJson(QStringLiteral(R"({"payment_method":"Kartu","amount":10000})")));
        // Teh merges S-1 and S-2: 2 + 1.5 = 3.5 units, with subtotal 3.5 × 5000 as a real.
        QCOMPARE(s.at("items").at(0), parseJson(QStringLiteral(R"({"name":"Teh","qty":3.5,"subtotal":17500.0})")));
        QCOMPARE(s.at("items").at(1).at("name"), Json("P-9"));
        // One entry per line of the day's three sales, including the fully returned P-9 line.
        QCOMPARE(s.at("receipt_details").size(), std::size_t(4));
        // The second entry is S-2's Teh line. Quantity and line total are reals, and the receipt
        // total is 12000 − 2000.
        QCOMPARE(s.at("receipt_details").at(1),
                 parseJson(QStringLiteral(R"({"document_number":"S-2","occurred_at":"2023-11-15T10:00:00.000",)"
                                          R"("cashier_name":"KSR-1","payment_method":"Kartu","product_name":"Teh",)"
                                          R"("quantity":2.0,"unit_price":5000,"line_total":10000.0,)"
                                          R"("receipt_total":10000})")));
        QCOMPARE(s.at("terminal_id"), Json(toStdString(awaitTask(readDeviceRecord(f.database)).deviceId)));

        // The closing row repeats the snapshot's totals; difference is counted minus expected
        // cash, and status is LOCAL.
        const Row row = f.query(QStringLiteral("SELECT * FROM closings WHERE id = ?"), {*id}).first();
        QCOMPARE(row.integer(QStringLiteral("revenue")), 18500);
        QCOMPARE(row.integer(QStringLiteral("hpp")), 11400);
        QCOMPARE(row.integer(QStringLiteral("expenses")), 3240);
        QCOMPARE(row.integer(QStringLiteral("expected_cash")), 122500);
        QCOMPARE(row.integer(QStringLiteral("counted_cash")), 130000);
        QCOMPARE(row.integer(QStringLiteral("difference")), 7500);
        QCOMPARE(row.text(QStringLiteral("status")), QStringLiteral("LOCAL"));
        QCOMPARE(row.text(QStringLiteral("actor_id")), QStringLiteral("USR-001"));
        QCOMPARE(row.text(QStringLiteral("created_at")), QStringLiteral("2023-11-15T05:13:20.000"));
    }

    void aQuietDayGivesZerosAndEmptyLists()
    {
        FinancialFixture f;
        f.open();
        const std::optional<QString> id =
            awaitTask(f.page->saveLocalClosing(QStringLiteral("DAILY"), kDay, kDay, 0, true));
        const Json s = savedSnapshot(f, *id);
        QCOMPARE(s.at("transaction_count"), Json(0));
        // An empty day gives an empty payments object and empty item and receipt lists rather than
        // missing keys.
        QCOMPARE(s.at("payments"), Json::object());
        QCOMPARE(s.at("items"), Json::array());
        QCOMPARE(s.at("receipt_details"), Json::array());
        QCOMPARE(s.at("closing_source"), Json("TERMINAL_LOCAL"));
    }

    // The sale lines are written into the text directly: it must be the text the JSON serializer gives for the
    // same snapshot, escapes, reals and all.
    void theSnapshotTextIsTheSerializersText()
    {
        const auto sale = [](const QString& id, const QString& cashier, const QString& method, qint64 total,
                             qint64 refund) {
            // Builds a sale row in the shape the closing reads take, with the refund carried on
            // the sale itself.
            return Row{{QStringLiteral("id"), id},
                       {QStringLiteral("occurred_at"), QStringLiteral("2023-11-15T09:00:00.000")},
                       {QStringLiteral("cashier_id"), cashier},
                       {QStringLiteral("payment_method"), method},
                       {QStringLiteral("status"), QStringLiteral("COMPLETED")},
                       {QStringLiteral("total"), total},
                       {QStringLiteral("tax"), 0},
                       {QStringLiteral("discount"), 0},
                       {QStringLiteral("refund_amount"), refund}};
        };
        // The name is a SqlValue, so a line can carry a null product name.
        const auto line = [](const QString& saleId, const SqlValue& name, double quantity, qint64 price) {
            return Row{{QStringLiteral("sale_id"), saleId},
                       {QStringLiteral("product_name"), name},
                       {QStringLiteral("quantity"), quantity},
                       {QStringLiteral("unit_price"), price}};
        };
        ClosingReads reads;
        // The ids and cashier names hold a quote, a backslash and a tab, so escaping is exercised.
        reads.sales = {sale(QStringLiteral("S-\"1\""), QStringLiteral("Kasir\\Satu"), QStringLiteral("Tunai"), 7500, 0),
                       sale(QStringLiteral("S-2"), QStringLiteral("Ani\tBudi"), QString(), 12000, 2000)};
        // Names include control characters, non-ASCII text, a null and text shaped like the
        // receipt_details key. Quantities include 0.1 + 0.2, zero, a negative and very large and
        // very small reals, so number formatting is tested too.
        reads.lines = {
            line(QStringLiteral("S-\"1\""), QStringLiteral("Teh \"Manis\"\n"), 3, 2500),
            line(QStringLiteral("S-\"1\""), QStringLiteral("Kopi \u2615 caf\u00e9 \x01\x1f\x7f\b\f\r"), 1.5, 3333),
            line(QStringLiteral("S-2"), nullptr, 0.1 + 0.2, 7),
            line(QStringLiteral("S-2"), QStringLiteral(R"(x"receipt_details":[])"), 0, 1000),
            line(QStringLiteral("S-2"), QStringLiteral("Gula"), -2, 1000),
            line(QStringLiteral("S-2"), QStringLiteral("Beras"), 1e16, 3),
            line(QStringLiteral("S-2"), QStringLiteral("Garam"), 2e-7, 5)};
        const Json snapshot = closingSnapshot(reads, 10000, false, QStringLiteral(R"("receipt_details":[])"));

        // The expected text is built by letting the serializer append each line to
        // receipt_details. A null name becomes an empty string, and the receipt total is the
        // sale's total minus its refund_amount.
        Json expected = snapshot;
        for (const Row& l : reads.lines) {
            // There are only two sales, so the sale is chosen by comparing ids.
            const Row& s = reads.sales.at(l.text(QStringLiteral("sale_id")) == QStringLiteral("S-2") ? 1 : 0);
            const double quantity = l.real(QStringLiteral("quantity"));
            const qint64 price = l.integer(QStringLiteral("unit_price"));
            expected["receipt_details"].push_back(Json{
                {"document_number", toStdString(s.text(QStringLiteral("id")))},
                {"occurred_at", toStdString(s.text(QStringLiteral("occurred_at")))},
                {"cashier_name", toStdString(s.text(QStringLiteral("cashier_id")))},
                {"payment_method", toStdString(s.text(QStringLiteral("payment_method")))},
                {"product_name", toStdString(l.optionalText(QStringLiteral("product_name")).value_or(QString()))},
                {"quantity", quantity},
                {"unit_price", price},
                {"line_total", quantity * double(price)},
                {"receipt_total", s.integer(QStringLiteral("total")) - s.integer(QStringLiteral("refund_amount"))}});
        }
        // The text must equal the serializer's output exactly, including escapes and real
        // formatting.
        QCOMPARE(closingSnapshotText(snapshot, reads.sales, reads.lines), toJsonText(expected));
        // With no sales and no lines, the text is just the serialized snapshot.
        QCOMPARE(closingSnapshotText(snapshot, {}, {}), toJsonText(snapshot));
    }

    void onlyASoldLineWithoutCostRefuses_data()
    {
        QTest::addColumn<double>("returned");
        QTest::addColumn<bool>("refused");
        // A line returned in full needs no cost, but a line still partly sold without a cost
        // blocks the closing.
        QTest::newRow("fully returned") << 2.0 << false;
        QTest::newRow("partly returned") << 1.0 << true;
    }

    void onlyASoldLineWithoutCostRefuses()
    {
        QFETCH(double, returned);
        QFETCH(bool, refused);
        FinancialFixture f;
        addSaleHeader(f, QStringLiteral("S-1"), QStringLiteral("2023-11-15T09:00:00.000"), 4000,
                      QStringLiteral("Tunai"));
        addLine(f, QStringLiteral("S-1"), QStringLiteral("P-1"), 2, returned, 2000, std::nullopt);
        f.open();
        // On success exactly one closing row exists. On refusal the AppError message is checked
        // and no closing row was written.
        try {
            awaitTask(f.page->saveLocalClosing(QStringLiteral("DAILY"), kDay, kDay, 0, false));
            QVERIFY(!refused);
            QCOMPARE(int(f.query(QStringLiteral("SELECT id FROM closings")).size()), 1);
        } catch (const AppError& error) {
            QVERIFY(refused);
            QCOMPARE(error.message(), QStringLiteral("HPP transaksi lama belum tersedia. Periode ini tidak dapat "
                                                     "ditutup sebelum biaya historis direkonsiliasi."));
            QVERIFY(f.query(QStringLiteral("SELECT id FROM closings")).isEmpty());
        }
    }
};

class BookClosingDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCountKeepsItsDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasDigits");
        QTest::addColumn<qint64>("amount");
        // Non-digits such as "Rp", spaces and dots are skipped; with no digit at all there is no
        // amount.
        QTest::newRow("grouped with prefix") << "Rp 1.250.000" << true << qint64(1250000);
        QTest::newRow("zero") << "0" << true << qint64(0);
        QTest::newRow("no digit") << "Rp ." << false << qint64(-1);
        // The largest qint64 is accepted, and one more still counts as having digits but yields no
        // amount.
        QTest::newRow("largest") << "9223372036854775807" << true << qint64(9223372036854775807);
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << true << qint64(-1);
    }

    void theCountKeepsItsDigits()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasDigits);
        QFETCH(qint64, amount);
        const CashCountReading reading = readCashCount(text);
        QCOMPARE(reading.hasDigits, hasDigits);
        QCOMPARE(reading.amount.value_or(-1), amount);
    }
};

// Registers both classes with the project's test runner.
TESSALY_TEST(ClosingSnapshotTest)
TESSALY_TEST(BookClosingDialogsTest)
#include "closing_snapshot_test.moc"
