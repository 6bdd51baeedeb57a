/*
 * Tests closing receipts in two layers. One is the PDF the terminal builds from a row in its
 * closings table, read back as text. The other is the page's printClosingReceipt, which chooses
 * between the server's receipt and the local one, picks the printer and copy count, and raises one
 * notice. storeClosing writes a row with fixed figures, which is why the same amounts show up
 * across the expected lines. An optional snapshot JSON in the row overrides the sales ledger.
 */
#include "financial_fixture.h"

#include "core/app_error.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/local_receipts.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/fake_platform.h"
#include "support/pdf_reading.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Used both as a listed platform printer and as the configured printer address.
const QString kPrinter = QStringLiteral("EPSON_TM_T82_Kasir");

// A local closing of November (monthly) or of 15 November (daily) with its figures and the snapshot text.
void storeClosing(FinancialFixture& f, const QString& id, const QString& type, const QString& snapshot,
                  const QString& documentNumber = {})
{
    // Only "MONTHLY" gets the whole of November; any other type, "weekly" included, is stored as
    // the single day of 15 November. The fixed figures become receipt lines such as Omzet
    // Rp150.000, HPP Rp90.000, Pajak Rp13.500 and Selisih kas -Rp1.000.
    const bool monthly = type == QLatin1String("MONTHLY");
    f.execute(QStringLiteral("INSERT INTO closings (id, branch_id, period_type, period_start, period_end, revenue, "
                             "hpp, expenses, tax, expected_cash, counted_cash, difference, actor_id, created_at, "
                             "document_number, snapshot) VALUES (?, 'BRANCH-001', ?, ?, ?, 150000, 90000, 20000, "
                             "13500, 100000, 99000, -1000, 'USR-001', '2023-11-30T22:00:00.000', ?, ?)"),
              {id, type, monthly ? QStringLiteral("2023-11-01") : QStringLiteral("2023-11-15"),
               monthly ? QStringLiteral("2023-11-30") : QStringLiteral("2023-11-15"), documentNumber, snapshot});
}

// Awaits the receipt task and extracts the PDF's text, so the assertions check the order of text
// rather than the layout.
QString receiptText(FinancialFixture& f, const QString& id, const QString& language = QStringLiteral("id"))
{
    // Roboto's "fi" ligature reads back as one character.
    return PdfReading(awaitTask(localClosingReceipt(f.database, id, language)))
        .text()
        .replace(QChar(0xFB01), QStringLiteral("fi"));
}

// Sets the printer address and copy count in the workspace's printer setup; without an address,
// printing goes through the dialog.
void usePrinter(FinancialFixture& f, const QString& url, int copies)
{
    f.workspace->update([&](WorkspaceData& data) {
        data.printerSetup.printerUrl = url;
        data.printerSetup.printCopies = copies;
    });
}

// Starts with a PDF header so the page accepts it as a receipt; the bytes must reach the printer
// unchanged.
QByteArray serverReceipt()
{
    return QByteArrayLiteral("%PDF-1.4 struk dari server");
}

}  // namespace

// The closing receipt the terminal builds from its own record.
class LocalClosingReceiptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In the first row, Qty 4.50 is 3 + 1.5, because both product_name/quantity and name/qty items
    // count. The string item is skipped, and an item with no revenue prints Rp0. The discount
    // 2500.9 prints as Rp2.500, so fractions are dropped. The string "50000" is read as a number,
    // and payments keep the snapshot's key order.
    void theSnapshotGivesPaymentsItemsAndCounts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("monthly, payments in their order, an item of product_name and quantity")
            << "MONTHLY"
            << "id"
            << R"({"transaction_count":2,"discount":2500.9,"returns":1000,"payments":{"Tunai":100000,"QRIS":"50000"},)"
               R"("items":[{"product_name":"Kopi Susu","quantity":3},"bukan barang",{"name":"Roti","qty":1.5,"revenue":7000}]})"
            << QStringList{"TUTUP BULANAN",
                           "Dokumen: LOCAL-M1",
                           "Periode: 2023-11-01 s.d. 2023-11-30",
                           "Kasir: USR-001",
                           "RINGKASAN TRANSAKSI",
                           "Transaksi: 2 · Qty: 4.50",
                           "Omzet: Rp150.000",
                           "Diskon: Rp2.500",
                           "Retur: Rp1.000",
                           "Pajak: Rp13.500",
                           "HPP: Rp90.000",
                           "REKAP PEMBAYARAN",
                           "Tunai: Rp100.000",
                           "QRIS: Rp50.000",
                           "DETAIL BARANG",
                           "Kopi Susu x3 Rp0",
                           "Roti x1.5 Rp7.000",
                           "Selisih kas: -Rp1.000",
                           "Status: Tersimpan lokal · perlu verifikasi pemilik untuk sinkronisasi"}
            << QStringList{"bukan barang"};
        // Headings switch to English while the line labels stay Indonesian. The text "1.500" reads
        // as 1.5, giving Rp1, and a null returns value gives Rp0. The two Tunai entries, 2000.7 +
        // 1000.5, merge into Rp3.001. An entry with no method goes under Lainnya, and the bare
        // number 7 is ignored.
        QTest::newRow("English, counts as text, payments from the summary")
            << "MONTHLY"
            << "en"
            << R"({"transactions":"7","discount":"1.500","returns":null,"payment_summary":[{"payment_method":"Tunai",)"
               R"("amount":"2000.7"},{"amount":500},{"payment_method":"Tunai","amount":1000.5},7],"items":[]})"
            << QStringList{"CLOSING MONTHLY", "TRANSACTION SUMMARY", "Transaksi: 7 · Qty: 0.00",
                           "Diskon: Rp1",     "Retur: Rp0",          "PAYMENT SUMMARY",
                           "Tunai: Rp3.001",  "Lainnya: Rp500",      "ITEM DETAILS"}
            << QStringList{"TUTUP"};
        // The headings still print with an empty payments object, and the day's QRIS sale does not
        // fill it in.
        QTest::newRow("an empty payments object prints no payment line")
            << "DAILY"
            << "id"
            << R"({"payments":{},"transaction_count":0,"discount":0,"items":[]})"
            << QStringList{"TUTUP HARIAN", "REKAP PEMBAYARAN", "DETAIL BARANG"} << QStringList{"QRIS", "Tunai:"};
        // An unknown period type is printed upper-cased after the Indonesian heading.
        QTest::newRow("another type stays upper-cased") << "weekly"
                                                        << "id"
                                                        << "{}" << QStringList{"TUTUP WEEKLY"} << QStringList{};
    }
    void theSnapshotGivesPaymentsItemsAndCounts()
    {
        QFETCH(QString, type);
        QFETCH(QString, language);
        QFETCH(QString, snapshot);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, absent);
        FinancialFixture f;
        // A sale of the day that the snapshot's own figures must win over.
        f.addSale(QStringLiteral("S-1"), QStringLiteral("2023-11-15T09:00:00.000"), 40000, 0, 1000);
        f.execute(QStringLiteral("UPDATE sales_history SET payment_method = 'QRIS'"));
        const QString id = type == QLatin1String("MONTHLY") ? QStringLiteral("LOCAL-M1") : QStringLiteral("LOCAL-D1");
        storeClosing(f, id, type, snapshot);
        const QString text = receiptText(f, id, language);
        // Passes the whole receipt text as the failure message so a mismatch shows what was
        // printed.
        QVERIFY2(appearInOrder(text, lines), qPrintable(text));
        for (const QString& line : absent)
            QVERIFY2(!text.contains(line), qPrintable(line));
    }

    // A snapshot that is an array, not an object, falls back to the ledger of the branch and day.
    // S-1 and S-2, the latter at 23:59:59.500, count as the 2 transactions. S-3 at midnight of the
    // next day and the voided S-4 are left out. S-2 alone gives the Rp500 discount and the QRIS
    // Rp10.000. A stored document number replaces the id on the Dokumen line.
    void withoutASnapshotTheLedgerOfTheBranchAndDaysServes()
    {
        FinancialFixture f;
        f.addSale(QStringLiteral("S-1"), QStringLiteral("2023-11-15T09:00:00.000"), 40000, 0, 1000);
        f.addSale(QStringLiteral("S-2"), QStringLiteral("2023-11-15T23:59:59.500"), 10000, 0, 1000);
        f.addSale(QStringLiteral("S-3"), QStringLiteral("2023-11-16T00:00:00.000"), 88888, 0, 1000);
        f.addSale(QStringLiteral("S-4"), QStringLiteral("2023-11-15T10:00:00.000"), 77000, 0, 1000);
        f.execute(QStringLiteral("UPDATE sales_history SET status = 'VOIDED' WHERE id = 'S-4'"));
        f.execute(QStringLiteral("UPDATE sales_history SET discount = 500, payment_method = 'QRIS' WHERE id = 'S-2'"));
        storeClosing(f, QStringLiteral("LOCAL-D1"), QStringLiteral("DAILY"), QStringLiteral("[1,2]"),
                     QStringLiteral("CL-2023-15"));
        const QString text = receiptText(f, QStringLiteral("LOCAL-D1"));
        QVERIFY2(appearInOrder(text, {"TUTUP HARIAN", "Dokumen: CL-2023-15", "Transaksi: 2", "Diskon: Rp500",
                                      "Retur: Rp0", "REKAP PEMBAYARAN", "QRIS: Rp10.000", "DETAIL BARANG"}),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Rp88.888")));
        QVERIFY(!text.contains(QStringLiteral("Rp77.000")));
    }

    // An id with no local row fails the task with this message rather than producing an empty
    // receipt.
    void aClosingTheTerminalDoesNotHoldFails()
    {
        FinancialFixture f;
        QCOMPARE(failureOf(localClosingReceipt(f.database, QStringLiteral("SRV-9"), QStringLiteral("id"))),
                 QStringLiteral("Dokumen tutup lokal tidak ditemukan"));
    }
};

// Printing a closing from the page: which receipt, which printer, which notice.
class PrintClosingReceiptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row sets the server's answer and whether a local row exists. It expects the receipt
    // source, the number of server requests and the single notice. A failed status or a body that
    // is not a PDF falls back to the local record, and with no local record nothing is printed.
    void theReceiptComesFromTheServerOrTheTerminal_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("serverStatus");
        QTest::addColumn<QByteArray>("serverBody");
        QTest::addColumn<bool>("localRecord");
        QTest::addColumn<QString>("printed");  // "server", "local" or nothing
        QTest::addColumn<int>("serverRequests");
        QTest::addColumn<QString>("notice");
        const QString dialog = QStringLiteral("Pilih printer kasir pada dialog cetak");
        QTest::newRow("a local id never asks the server")
            << "LOCAL-D1" << 200 << serverReceipt() << true << "local" << 0 << dialog;
        QTest::newRow("a server closing prints the server's receipt unchanged")
            << "SRV-9" << 200 << serverReceipt() << false << "server" << 1 << dialog;
        QTest::newRow("a refused download falls back to the local record")
            << "SRV-9" << 500 << QByteArray() << true << "local" << 1 << dialog;
        QTest::newRow("an answer that is no PDF counts as failed")
            << "SRV-9" << 200 << QByteArray("<html>login</html>") << true << "local" << 1 << dialog;
        QTest::newRow("no local record to fall back on")
            << "SRV-9" << 404 << QByteArray() << false << QString() << 1
            << "Cetak struk tutup buku gagal: Dokumen tutup lokal tidak ditemukan";
    }
    void theReceiptComesFromTheServerOrTheTerminal()
    {
        QFETCH(QString, id);
        QFETCH(int, serverStatus);
        QFETCH(QByteArray, serverBody);
        QFETCH(bool, localRecord);
        QFETCH(QString, printed);
        QFETCH(int, serverRequests);
        QFETCH(QString, notice);
        FinancialFixture f;
        const QString path = QStringLiteral("/api/v1/operations/closings/%1/receipt").arg(id);
        // Every row scripts the server, but a local id must leave the request count at zero.
        f.server.script("GET", path, FakeAnswer::reply(serverStatus, serverBody, "application/pdf"));
        if (localRecord)
            storeClosing(f, id, QStringLiteral("DAILY"), QStringLiteral("{}"));
        FakePrinting& printing = f.folder.platform().printing;
        // Printers are listed, but without a printer address the dialog serves.
        printing.printers = {{kPrinter, true}};
        f.open();
        // Notices from opening the page are cleared so only the print's own notice is compared.
        f.actions.notices.clear();
        awaitTask(f.page->printClosingReceipt(id));

        QCOMPARE(f.server.requestsTo(path).size(), serverRequests);
        if (serverRequests > 0)
            QCOMPARE(f.server.requestsTo(path).first().target, path + QStringLiteral("?language=id"));
        QCOMPARE(f.actions.notices, QStringList{notice});
        if (printed.isEmpty()) {
            QVERIFY(printing.jobs.isEmpty());
            return;
        }
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().jobName, QStringLiteral("Struk tutup buku"));
        // An empty printer name means the job went through the print dialog.
        QVERIFY(printing.jobs.first().printerName.isEmpty());
        if (printed == QLatin1String("server"))
            QCOMPARE(printing.jobs.first().pdf, serverBody);
        else
            QVERIFY(PdfReading(printing.jobs.first().pdf).text().contains(QStringLiteral("Dokumen: ") + id));
    }

    // With a configured printer and 3 copies, three identical jobs go to that printer even though
    // another printer is listed first. The notice names the printer.
    void theTillsPrinterPrintsEachCopyAndIsNamed()
    {
        FinancialFixture f;
        storeClosing(f, QStringLiteral("LOCAL-D1"), QStringLiteral("DAILY"), QStringLiteral("{}"));
        FakePrinting& printing = f.folder.platform().printing;
        printing.printers = {{QStringLiteral("PDF"), true}, {kPrinter, false}};
        usePrinter(f, kPrinter, 3);
        f.open();
        f.actions.notices.clear();
        awaitTask(f.page->printClosingReceipt(QStringLiteral("LOCAL-D1")));
        QCOMPARE(printing.jobs.size(), 3);
        for (const FakePrinting::Job& job : printing.jobs) {
            QCOMPARE(job.printerName, kPrinter);
            QCOMPARE(job.pdf, printing.jobs.first().pdf);
        }
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Struk tutup buku dikirim ke ") + kPrinter});
    }
};

// Registers both test classes; the moc include is needed because the Q_OBJECT classes live in this
// .cpp file.
TESSALY_TEST(LocalClosingReceiptTest)
TESSALY_TEST(PrintClosingReceiptTest)

#include "closing_receipt_test.moc"
