/*
 * Unit tests of the stock pages' pure rules, called directly with no fixture or server. They cover
 * parsing a count entry against the shown stock, the notice for a saved status, filtering and
 * titling pending review rows, decision headlines, note length, the escaped decision path, and
 * turning stock movement JSON into stock card rows. Each data-driven test pairs a _data slot,
 * holding rows of input and expected output, with a slot that compares them.
 */
#include "core/app_locale.h"
#include "domain/master_data.h"
#include "pages/purchasing_stock/stock_card_rows.h"
#include "pages/purchasing_stock/stock_count_rules.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;

namespace {

// Shorthand for parsing a JSON literal into Json for the review tests.
Json parsed(const char* text)
{
    return parseJson(QByteArray(text));
}

}  // namespace

class StockRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCountDialogsEntriesAreCheckedAgainstTheShownStock_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<double>("recorded");
        QTest::addColumn<QString>("storedReason");
        QTest::addColumn<QString>("refusal");
        const QString notANumber = QStringLiteral("Stok fisik harus berupa angka nol atau lebih");
        const QString shortReason = QStringLiteral("Alasan selisih stok minimal 5 karakter");
        // The shown stock is 9 in every row, so "9.0" matches and a blank reason is replaced by
        // the standard matched text.
        QTest::newRow("matching, no reason") << "9.0"
                                             << "  " << 9.0 << "Stok cocok" << QString();
        // A comma is read as the decimal point and the reason is trimmed; 1.5 differs from 9 and
        // rusak is exactly five characters.
        QTest::newRow("comma") << "1,5"
                               << " rusak " << 1.5 << "rusak" << QString();
        QTest::newRow("five after trimming") << "7"
                                             << "  abcde  " << 7.0 << "abcde" << QString();
        // abcd is four characters after trimming, below the minimum for a differing count.
        QTest::newRow("four after trimming") << "7"
                                             << " abcd  " << 0.0 << QString() << shortReason;
        // When the count matches, a short reason is kept as typed and not refused here.
        QTest::newRow("matching, short reason left to the store") << "9"
                                                                  << "ok" << 9.0 << "ok" << QString();
        // Empty, non-numeric, negative, overflowing (1e400 exceeds a double) and infinite counts
        // all get the same refusal.
        QTest::newRow("empty") << ""
                               << "Barang hilang" << 0.0 << QString() << notANumber;
        QTest::newRow("letters") << "abc"
                                 << "Barang hilang" << 0.0 << QString() << notANumber;
        QTest::newRow("negative") << "-1"
                                  << "Barang hilang" << 0.0 << QString() << notANumber;
        QTest::newRow("too large") << "1e400"
                                   << "Barang hilang" << 0.0 << QString() << notANumber;
        QTest::newRow("infinity") << "inf"
                                  << "Barang hilang" << 0.0 << QString() << notANumber;
    }

    void theCountDialogsEntriesAreCheckedAgainstTheShownStock()
    {
        QFETCH(QString, count);
        QFETCH(QString, reason);
        QFETCH(double, recorded);
        QFETCH(QString, storedReason);
        QFETCH(QString, refusal);
        // 9.0 is the shown stock that every entry is compared with.
        const StockCountEntry entry = readStockCountEntry(count, reason, 9.0);
        QCOMPARE(entry.refusal.value_or(QString()), refusal);
        // count and reason are meaningful only without a refusal, so they are checked only then.
        if (refusal.isEmpty()) {
            QCOMPARE(entry.count, recorded);
            QCOMPARE(entry.reason, storedReason);
        }
    }

    void theNoticeFollowsTheStoredStatus()
    {
        QCOMPARE(storedStockCountNotice(QStringLiteral("MATCHED")), QStringLiteral("Stok opname cocok dan tersimpan"));
        QCOMPARE(storedStockCountNotice(QStringLiteral("PENDING")),
                 QStringLiteral("Stok opname tersimpan dan menunggu persetujuan supervisor"));
    }

    void reviewRowsAreTitledByTheLocalNameElseTheServers()
    {
        // Six counts: A, B and C are pending in three letter cases, D is decided, E has a numeric
        // status and F has none, so three remain.
        const QList<Json> counts{
            parsed(R"({"id":"A","product_id":"P1","product_name":"Server","status":"pending","system_stock":12,)"
                   R"("physical_stock":10.0,"reason":"Barang rusak"})"),
            parsed(R"({"id":"B","product_id":"GONE","product_name":"Kopi Lama","status":"PENDING"})"),
            parsed(R"({"id":"C","product_id":"GONE-2","product_name":"","status":"Pending","system_stock":"x"})"),
            parsed(R"({"id":"D","product_id":"P1","status":"MATCHED"})"),
            parsed(R"({"id":"E","product_id":"P1","status":7})"),
            parsed(R"({"id":"F","product_id":"P1"})")};
        const QList<Json> pending = pendingStockCounts(counts);
        QCOMPARE(pending.size(), 3);
        Product local;
        local.id = QStringLiteral("P1");
        local.name = QStringLiteral("Kopi Bubuk");
        // Only P1 is known locally. A takes its local name, B takes the server's product_name, and
        // C, whose name is empty, falls back to its product id.
        const QList<PendingCountTexts> rows = pendingCountTexts(pending, {local});
        QCOMPARE(rows.at(0).title, QStringLiteral("Kopi Bubuk"));
        QCOMPARE(rows.at(0).subtitle, QStringLiteral("Sistem: 12  ·  Fisik: 10.0\nBarang rusak"));
        QCOMPARE(rows.at(1).title, QStringLiteral("Kopi Lama"));
        // Missing stocks leave blanks after the labels, and a missing reason leaves the text after
        // the newline empty.
        QCOMPARE(rows.at(1).subtitle, QStringLiteral("Sistem:   ·  Fisik: \n"));
        QCOMPARE(rows.at(2).title, QStringLiteral("GONE-2"));
        // A non-numeric system_stock such as x is shown as sent.
        QCOMPARE(rows.at(2).subtitle, QStringLiteral("Sistem: x  ·  Fisik: \n"));

        // Without a difference the headline ends right after the label; the name here is the
        // server's, not the local one.
        QCOMPARE(decisionHeadline(pending.at(0)), QStringLiteral("Server · Selisih "));
        // Without a product name the headline falls back to the product id.
        QCOMPARE(decisionHeadline(parsed(R"({"product_id":"P9","difference":-2})")), QStringLiteral("P9 · Selisih -2"));
    }

    void reviewTextsFollowTheLanguage()
    {
        // The texts are built in English and compared only after switching back, which shows that
        // the language is fixed when the texts are built.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        const QList<PendingCountTexts> rows = pendingCountTexts(
            {parsed(R"({"product_id":"P1","system_stock":1,"physical_stock":2,"status":"PENDING"})")}, {});
        const QString headline = decisionHeadline(parsed(R"({"product_id":"P1","difference":1})"));
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        QCOMPARE(rows.first().subtitle, QStringLiteral("System: 1  ·  Physical: 2\n"));
        QCOMPARE(headline, QStringLiteral("P1 · Difference 1"));
    }

    void decisionNotesAndPaths()
    {
        // The minimum counts characters after trimming spaces and newlines: four fails, five
        // passes.
        QVERIFY(!isDecisionNoteLongEnough(QStringLiteral("  abcd \n")));
        QVERIFY(isDecisionNoteLongEnough(QStringLiteral(" abcde ")));
        // The id is percent-encoded as one path segment: the slash becomes %2F and the space %20.
        QCOMPARE(stockCountDecisionPath(QStringLiteral("a/b c")),
                 QStringLiteral("/stock-reconciliations/a%2Fb%20c/decision"));
    }

    void stockCardRows_data()
    {
        QTest::addColumn<QByteArray>("movement");
        QTest::addColumn<int>("badge");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("trailing");
        // Badges are compared as ints because the data columns hold ints.
        const int in = int(StockListRow::Badge::In);
        const int out = int(StockListRow::Badge::Out);
        const int none = int(StockListRow::Badge::None);
        // A negative quantity gives the Out badge and keeps its sign. The subtitle joins type and
        // time, then reference and actor, and the balance goes in trailing.
        QTest::newRow("local sale")
            << QByteArray(
                   R"({"occurred_at":"2026-01-02T10:11:12.000","movement_type":"SALE","quantity":-2.0,"balance_after":7.0,)"
                   R"("reference_id":"S-1","note":"","actor_id":"USR-001","product_name":"Kopi","product_unit":"pcs"})")
            << out << "Kopi · -2.0 pcs"
            << "SALE · 2026-01-02 10:11:12\nRef: S-1 · Pelaku: USR-001"
            << "Stok 7.0";
        // A Z-suffixed time is converted, so 03:00:00 shows as 10:00:00. A zero quantity counts as
        // In with +0.0, the note takes the actor's place, and no balance leaves trailing empty.
        QTest::newRow("server time in UTC, zero quantity, note, no actor")
            << QByteArray(R"({"occurred_at":"2026-01-02T03:00:00Z","movement_type":"ADJUST","quantity":0,)"
                          R"("reference_id":"R","note":"hitung ulang","product_name":"Teh","product_unit":"box"})")
            << in << "Teh · +0.0 box"
            << "ADJUST · 2026-01-02 10:00:00\nRef: R · hitung ulang" << QString();
        // An unreadable time is shown as sent, and an unreadable quantity gives no badge and a
        // title of just the product id; the null actor and balance are left out.
        QTest::newRow("unreadable time and quantity")
            << QByteArray(R"({"occurred_at":"kemarin","movement_type":"SALE","quantity":"banyak","actor_id":null,)"
                          R"("balance_after":null,"product_id":"P7"})")
            << none << "P7"
            << "SALE · kemarin\nRef: " << QString();
        // The quantity text "5" becomes +5.0, a time with a space and no seconds gains :00, a
        // missing type leaves an empty slot before the dot, and the balance 12 keeps its integer
        // form.
        QTest::newRow("numbers as texts, balance as sent")
            << QByteArray(R"({"occurred_at":"2026-01-02 08:00","quantity":"5","balance_after":12,)"
                          R"("product_name":"Gula","product_unit":"kg"})")
            << in << "Gula · +5.0 kg"
            << " · 2026-01-02 08:00:00\nRef: "
            << "Stok 12";
        // A non-object gives empty fields around the fixed separators.
        QTest::newRow("not an object") << QByteArray("[1,2]") << none << ""
                                       << " · \nRef: " << QString();
    }

    void stockCardRows()
    {
        QFETCH(QByteArray, movement);
        QFETCH(int, badge);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, trailing);
        const StockListRow row = stockCardRow(parseJson(movement));
        QCOMPARE(int(row.badge), badge);
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.trailing, trailing);
    }
};

TESSALY_TEST(StockRulesTest)

#include "stock_rules_test.moc"
