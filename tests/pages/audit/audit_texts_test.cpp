/*
 * Checks the pure text helpers of the audit pages: activity labels, the readable form of stored
 * key=value strings, cashier and branch names, the three time formats, the context block built
 * from a business record, and the CSV export with its file name. Two helpers build fixed inputs:
 * one audit entry whose time may be unreadable, and a directory with one cashier and one branch.
 * The tests use no window or database and compare exact strings, so each expected text fixes the
 * output format.
 */
#include "pages/audit/audit_texts.h"
#include "audit_page_fixture.h"
#include "data/database/audit_store.h"
#include "domain/master_data.h"
#include "pages/audit/audit_export.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// A time that fails ISO parsing is kept raw in `unreadableTime`, so the formatters can be tested
// on text they cannot read.
AuditListEntry textsEntry(const QString& time, const QString& action)
{
    AuditListEntry listed;
    if (const auto instant = tryParseIso(time))
        listed.entry.occurredAt = *instant;
    else
        listed.unreadableTime = time;
    listed.entry.id = 1;
    listed.entry.actorId = QStringLiteral("USR-002");
    listed.entry.branchId = QStringLiteral("BRANCH-002");
    listed.entry.action = action;
    // The description starts with "=" so the CSV test can check that formulas are defused, and the
    // after value holds quotes to check quote doubling.
    listed.entry.description = QStringLiteral("=SUM(A1)");
    listed.entry.beforeValue = QStringLiteral("stock=1.0");
    listed.entry.afterValue = QStringLiteral("stock=2.0; \"x\"");
    return listed;
}

// Holds one cashier and one named branch; any other id tests the fallback to the raw id.
AuditDirectory textsDirectory()
{
    return AuditDirectory(
        {Cashier{QStringLiteral("USR-002"), QStringLiteral("Siti"), {}, QStringLiteral("kasir"), true}},
        {namedAuditBranch(QStringLiteral("BRANCH-002"), QStringLiteral("Cabang Dua"))});
}

}  // namespace

class AuditTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void activityLabels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("sale") << "SALE"
                              << "Penjualan";
        QTest::newRow("void") << "SALE_VOID"
                              << "Pembatalan transaksi";
        QTest::newRow("rule") << "PRICE_RULE_REJECTED"
                              << "Penolakan Harga";
        QTest::newRow("company") << "COMPANY_CHANGE"
                                 << "Perusahaan";
        // Codes with no label come back unchanged.
        QTest::newRow("unknown") << "CART_CANCEL"
                                 << "CART_CANCEL";
        // The lookup is case-sensitive, so lower-case "sale" is treated as an unknown code.
        QTest::newRow("lower case is another code") << "sale"
                                                    << "sale";
    }
    void activityLabels()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QCOMPARE(auditLabel(code), label);
    }

    void readableValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readable");
        // A value made only of blanks reads as "none".
        QTest::newRow("blank") << "  "
                               << "Tidak ada";
        QTest::newRow("two keys") << "sold=2;refund=15000"
                                  << "Jumlah terjual: 2\nNilai retur: 15000";
        // The value is split on ";", each piece is trimmed and blank pieces are dropped. Known
        // keys get a label and a piece without "=" is shown as it stands.
        QTest::newRow("pieces") << "returned=1; ;method=TUNAI;catatan"
                                << "Jumlah diretur: 1\nMetode pengembalian: TUNAI\ncatatan";
        // Only the first "=" separates key from value, and an unknown key is kept with ": " after
        // it.
        QTest::newRow("unknown key, first = splits") << " bayar = a=b "
                                                     << "bayar: a=b";
        // An empty value still keeps the label and its ": " with the trailing space.
        QTest::newRow("empty value") << "status="
                                     << "Status: ";
    }
    void readableValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, readable);
        QCOMPARE(readableAuditValue(value), readable);
    }

    void namesAndBranches()
    {
        const AuditDirectory directory = textsDirectory();
        QCOMPARE(directory.cashierName(QStringLiteral("USR-002")), QStringLiteral("Siti"));
        QCOMPARE(directory.cashierName(QStringLiteral("USR-404")), QStringLiteral("USR-404"));
        // A blank id and "null" in any letter case all mean every branch.
        for (const char* all : {"", "  ", "null", "NULL", "Null"})
            QCOMPARE(directory.branchLabel(QString::fromLatin1(all)), QStringLiteral("Semua cabang"));
        QCOMPARE(directory.branchLabel(QStringLiteral("BRANCH-002")), QStringLiteral("Cabang Dua"));
        QCOMPARE(directory.branchLabel(QStringLiteral("BRANCH-404")), QStringLiteral("BRANCH-404"));
    }

    void times()
    {
        const AuditListEntry local = textsEntry(QStringLiteral("2025-03-01T10:11:12.000"), QStringLiteral("SALE"));
        // The table drops milliseconds and uses a space, the details keep milliseconds, and the
        // export uses ISO form with "T".
        QCOMPARE(auditTableTime(local), QStringLiteral("2025-03-01 10:11:12"));
        QCOMPARE(auditDetailTime(local), QStringLiteral("2025-03-01 10:11:12.000"));
        QCOMPARE(auditExportTime(local), QStringLiteral("2025-03-01T10:11:12.000"));
        // The Z-suffixed instant is expected to export as the same local text as the first entry,
        // so the export converts to local time.
        const AuditListEntry server = textsEntry(QStringLiteral("2025-03-01T03:11:12.000Z"), QStringLiteral("SALE"));
        QCOMPARE(auditExportTime(server), QStringLiteral("2025-03-01T10:11:12.000"));
        // An unreadable time is shown raw in all three formats.
        const AuditListEntry broken = textsEntry(QStringLiteral("kemarin"), QStringLiteral("SALE"));
        QCOMPARE(auditTableTime(broken), QStringLiteral("kemarin"));
        QCOMPARE(auditDetailTime(broken), QStringLiteral("kemarin"));
        QCOMPARE(auditExportTime(broken), QStringLiteral("kemarin"));
    }

    void contextBlocks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        const QString none = QStringLiteral(
            "Rincian nota atau master tidak tersedia saat ini. Nilai historis audit tetap ditampilkan di bawah.");
        // A JSON null or an empty object gives no title and the single "not available" line.
        QTest::newRow("no record") << "SALE"
                                   << "null"
                                   << "" << QStringList{none};
        QTest::newRow("empty answer") << "PURCHASE"
                                      << "{}"
                                      << "" << QStringList{none};
        QTest::newRow("customer") << "customer"
                                  << R"({"id":"C1","name":"Budi"})"
                                  << "" << QStringList{"Pelanggan saat ini: Budi"};
        // A customer or product record gives one "current" line and no title. The type is matched
        // regardless of case, and a non-string name is printed as its JSON text.
        QTest::newRow("product named by a number") << "PRODUCT"
                                                   << R"({"name":42})"
                                                   << "" << QStringList{"Barang saat ini: 42"};
        // A null customer_name falls back to customer_id. Item objects render as name, quantity
        // and unit, and a missing name falls back to product_id with quantity 0. A non-object item
        // adds an empty piece, which leaves the trailing "; ". The quantity keeps its JSON form,
        // "2.0".
        QTest::newRow("sale") << "SALE"
                              << R"({"id":"S1","customer_id":"C1","customer_name":null,"items":[{"name":"Kopi",)"
                                 R"("quantity":2.0,"unit":"pcs"},{"product_id":"P2"},"odd"]})"
                              << "Data nota saat ini"
                              << QStringList{"No. nota: S1", "Pelanggan: C1", "Barang: Kopi · 2.0 pcs; P2 · 0; "};
        // document_number is preferred over id. A null customer and an items object that is not an
        // array each add no line.
        QTest::newRow("sale without customer or items")
            << "sale"
            << R"({"id":"S1","document_number":"INV-1","customer_id":null,"items":{}})"
            << "Data nota saat ini" << QStringList{"No. nota: INV-1"};
        QTest::newRow("purchase") << "PURCHASE"
                                  << R"({"id":"PO1","supplier_id":"SUP1","supplier_name":"PT Sumber",)"
                                     R"("items":[{"name":"Gula","quantity":3,"unit":"kg"}]})"
                                  << "Data pembelian saat ini"
                                  << QStringList{"No. pembelian: PO1", "Pemasok: PT Sumber", "Barang: Gula · 3"};
        // Any other type gets the generic title and no supplier line, even when supplier_id is
        // present.
        QTest::newRow("another type is not a purchase")
            << "PRICE_RULE"
            << R"({"id":"R1","supplier_id":"SUP1","items":[{"name":"Kopi","quantity":1}]})"
            << "Data terkait saat ini" << QStringList{"No.: R1", "Barang: Kopi · 1"};
        // A non-string id is printed as compact JSON, and items that are not an array are ignored.
        QTest::newRow("values of any kind") << "STOCK"
                                            << R"({"id":{"a":[1,true]},"items":"x"})"
                                            << "Data terkait saat ini" << QStringList{R"(No.: {"a":[1,true]})"};
    }
    void contextBlocks()
    {
        QFETCH(QString, type);
        QFETCH(QString, record);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        const AuditContextBlock block = auditContextBlock(type, parseJson(record));
        QCOMPARE(block.title, title);
        QCOMPARE(block.lines, lines);
    }

    // Header and lines in the given order, every cell quoted (a formula defused), raw values, CR LF between the
    // lines and none after the last, behind the byte-order mark.
    void theCsvOfTheSelection()
    {
        // The second entry is earlier yet stays second, showing that the CSV keeps the given order
        // rather than sorting by time.
        const QList<AuditListEntry> entries{
            textsEntry(QStringLiteral("2025-03-01T10:11:12.000"), QStringLiteral("CART_CANCEL")),
            textsEntry(QStringLiteral("2025-03-01T09:00:00.000"), QStringLiteral("SALE"))};
        const QByteArray csv = auditCsv(entries, textsDirectory());
        QCOMPARE(
            csv,
            QByteArray(
                "\xEF\xBB\xBF"
                R"csv("Waktu","Kasir","Cabang","Aktivitas","Keterangan","Nilai sebelum","Nilai sesudah","Alasan")csv"
                "\r\n"
                R"csv("2025-03-01T10:11:12.000","Siti","Cabang Dua","CART_CANCEL","'=SUM(A1)","stock=1.0",)csv"
                R"csv("stock=2.0; ""x""","")csv"
                "\r\n"
                R"csv("2025-03-01T09:00:00.000","Siti","Cabang Dua","Penjualan","'=SUM(A1)","stock=1.0",)csv"
                R"csv("stock=2.0; ""x""","")csv"));
        // The file name uses the local calendar day of the instant, which the test expects to fall
        // on the day after the UTC one.
        QCOMPARE(auditExportFileName(parseIso(QStringLiteral("2025-03-01T17:30:00Z"))),
                 QStringLiteral("audit-terpilih-2025-03-02.csv"));
    }
};

TESSALY_TEST(AuditTextsTest)

}  // namespace tessaly

#include "audit_texts_test.moc"
