/*
 * Checks how SyncQueueRow turns a queue entry into a title, a subtitle and an archive choice, and
 * how SyncQueueModel exposes rows, with no database or window. Rows are built directly by two
 * helpers that differ only in the trailing flag, true for outboxRow and false for summaryRow, and
 * summaryRow always has zero attempts. Data-driven tests pair an endpoint or row with its expected
 * text or choice. Times are compared as Indonesian local time, and cleanup restores the Indonesian
 * locale after a test switches to English.
 */
#include "pages/sync_queue/sync_queue_rows.h"
#include "pages/sync_queue/sync_queue_model.h"

#include "core/app_locale.h"
#include "core/timestamp.h"
#include "support/test_registry.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace tessaly;

namespace {

// 2025-03-10 08:02:03.456 in Jakarta.
const Timestamp kCreated = *tryParseIso(QStringLiteral("2025-03-10T01:02:03.456Z"));

// The entry's fields in order are id, endpoint, attempts, creation time and error; the trailing
// true is the flag summaryRow sets to false.
SyncQueueRow outboxRow(const QString& endpoint, qint64 attempts = 0, std::optional<QString> error = std::nullopt,
                       const QString& id = QStringLiteral("TX-1"))
{
    return {{id, endpoint, attempts, kCreated, std::move(error)}, true};
}

SyncQueueRow summaryRow(const QString& id, const QString& endpoint, std::optional<QString> error = std::nullopt)
{
    return {{id, endpoint, 0, kCreated, std::move(error)}, false};
}

}  // namespace

// Lets rows travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(SyncQueueRow)

class SyncQueueRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function, undoing the switch to English made in
    // eachEndpointHasItsKind.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // Kinds are chosen by path. A sales path ending in /void is its own kind, while other sales
    // subpaths such as voucher reservations stay sales. Drawer open and close share one label, as
    // do shift open and close, and customers and products are both master data. same rows keep one
    // label in both languages; own rows give separate Indonesian and English labels.
    void eachEndpointHasItsKind_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("indonesian");
        QTest::addColumn<QString>("english");
        const auto same = [](const char* name, const char* endpoint, const char* label) {
            QTest::newRow(name) << QString::fromUtf8(endpoint) << QString::fromUtf8(label) << QString::fromUtf8(label);
        };
        same("void before sales", "/api/v1/sync/sales/S-1/void", "Pembatalan perlu verifikasi");
        same("closing", "/api/v1/operations/closings", "Tutup buku");
        same("purchase-order drafts", "/api/v1/purchasing/purchase-orders", "Draf Purchase Order");
        same("drawer opening", "/api/v1/financial/cash-drawers/D-1/open", "Buka/tutup laci kas");
        same("drawer closing", "/api/v1/financial/cash-drawers/D-1/close", "Buka/tutup laci kas");
        same("cash transaction", "/api/v1/financial/cash-transactions", "Transaksi kas");
        same("price rule", "/api/v1/pricing/rules", "Aturan harga");
        same("audit", "/api/v1/audit", "Audit Trail");
        same("photos", "/api/v1/admin/photo-assets", "Foto pengguna/pelanggan/pemasok");
        same("sale", "/api/v1/sync/sales", "Transaksi penjualan");
        same("voucher release is of sales", "/api/v1/sync/sales/voucher-reservations/V-1", "Transaksi penjualan");
        same("branch stock", "/api/v1/admin/inventory", "Stok cabang");
        same("customer", "/api/v1/admin/customers", "Data master");
        same("product", "/api/v1/products", "Data master");
        const auto own = [](const char* name, const char* endpoint, const char* indonesian, const char* english) {
            QTest::newRow(name) << QString::fromUtf8(endpoint) << QString::fromUtf8(indonesian)
                                << QString::fromUtf8(english);
        };
        own("shift opening", "/api/v1/operations/shifts/open", "Buka/tutup shift kas", "Cash shift opening/closing");
        own("shift closing", "/api/v1/operations/shifts/SH-1/close", "Buka/tutup shift kas",
            "Cash shift opening/closing");
        own("card fee", "/api/v1/financial/reconciliation/card-fees", "Biaya kartu", "Card fee");
        own("expense", "/api/v1/financial/expenses", "Pengeluaran", "Expense");
        own("budget", "/api/v1/financial/budgets", "Anggaran", "Budget");
        own("purchase", "/api/v1/purchasing/purchases", "Pembelian", "Purchase");
        own("purchase return", "/api/v1/purchasing/purchase-returns", "Retur pembelian", "Purchase return");
        own("stock count", "/api/v1/operations/stock-reconciliations", "Stok opname", "Stock count");
    }

    void eachEndpointHasItsKind()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, indonesian);
        QFETCH(QString, english);
        // The title is "<kind> · <id>" and is rebuilt in the current language on each call, so the
        // locale switch between the two calls changes the result.
        const SyncQueueRow row = outboxRow(endpoint);
        QCOMPARE(row.title(), indonesian + QStringLiteral(" · TX-1"));
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        QCOMPARE(row.title(), english + QStringLiteral(" · TX-1"));
    }

    // Ids of up to 12 characters are shown whole, and longer ones keep their first 8 followed by
    // an ellipsis: 13 characters become 8 plus …. Summary ids are cut in the same way.
    void longIdsAreShortenedInTheTitle_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12 characters stay") << "ABCDEFGHIJKL"
                                            << "ABCDEFGHIJKL";
        QTest::newRow("13 are cut to 8") << "ABCDEFGHIJKLM"
                                         << "ABCDEFGH…";
        QTest::newRow("a long summary") << "12345 catatan Audit"
                                        << "12345 ca…";
    }

    void longIdsAreShortenedInTheTitle()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QCOMPARE(outboxRow(QStringLiteral("/api/v1/admin/customers"), 0, std::nullopt, id).title(),
                 QStringLiteral("Data master · ") + shown);
    }

    // A whitespace-only error counts as none, so the row still waits. An outbox failure shows its
    // attempt count and advice instead of the raw message, and a failed closing shows its own
    // error verbatim. A photo timeout becomes a connection hint, and audit rows show the same
    // must-send text even when failed.
    void theSubtitleSaysWhatWaitsOrWhatWentWrong_data()
    {
        QTest::addColumn<SyncQueueRow>("row");
        QTest::addColumn<QString>("subtitle");
        const QString sales = QStringLiteral("/api/v1/sync/sales");
        const QString closings = QStringLiteral("/api/v1/operations/closings");
        QTest::newRow("waiting") << outboxRow(sales) << "Menunggu koneksi · dibuat 2025-03-10 08:02:03.456";
        QTest::newRow("blank error is no failure")
            << outboxRow(sales, 1, QStringLiteral("  ")) << "Menunggu koneksi · dibuat 2025-03-10 08:02:03.456";
        QTest::newRow("failed with advice")
            << outboxRow(sales, 3, QStringLiteral("Bad state: HTTP 400 ditolak"))
            << "Percobaan 3: Data belum dapat diterima server. Periksa kelengkapan data pada detail antrean.";
        QTest::newRow("closing waiting")
            << summaryRow(QStringLiteral("CL-1"), closings)
            << "Tersimpan lokal · perlu verifikasi pemilik di menu Keuangan untuk sinkronisasi · dibuat 2025-03-10 "
               "08:02:03.456";
        QTest::newRow("failed closing shows its error")
            << summaryRow(QStringLiteral("CL-1"), closings, QStringLiteral("Periode sudah ditutup di server"))
            << "Periode sudah ditutup di server";
        QTest::newRow("failed photos show their error")
            << summaryRow(QStringLiteral("2 foto master"), QStringLiteral("/api/v1/admin/photo-assets"),
                          QStringLiteral("timeout"))
            << "Koneksi ke server terputus. Periksa internet lalu coba kembali.";
        QTest::newRow("audit, even failed")
            << summaryRow(QStringLiteral("4 catatan Audit"), QStringLiteral("/api/v1/audit"),
                          QStringLiteral("HTTP 500"))
            << "Catatan audit wajib dikirim ke server. Tidak dapat diarsipkan; periksa koneksi lalu pilih Kirim Ulang.";
    }

    void theSubtitleSaysWhatWaitsOrWhatWentWrong()
    {
        QFETCH(SyncQueueRow, row);
        QFETCH(QString, subtitle);
        QCOMPARE(row.subtitle(), subtitle);
    }

    // Six fractional digits appear only when the time has microseconds; the other cases show three
    // for a millisecond time.
    void microsecondsShowOnlyWhenThereAreAny()
    {
        SyncQueueRow row = outboxRow(QStringLiteral("/api/v1/sync/sales"));
        row.entry.createdAt = *tryParseIso(QStringLiteral("2025-03-10T01:02:03.456789Z"));
        QCOMPARE(row.subtitle(), QStringLiteral("Menunggu koneksi · dibuat 2025-03-10 08:02:03.456789"));
    }

    // Archive is offered only for failed outbox rows, sales and expenses here. Waiting rows,
    // photos, audit, voids and purchase-order drafts do not offer it, whether failed or not.
    void onlyFailedEntriesTheServerMayDoWithoutOfferArchive_data()
    {
        QTest::addColumn<SyncQueueRow>("row");
        QTest::addColumn<bool>("archive");
        const QString error = QStringLiteral("HTTP 422");
        QTest::newRow("waiting sale") << outboxRow(QStringLiteral("/api/v1/sync/sales")) << false;
        QTest::newRow("failed sale") << outboxRow(QStringLiteral("/api/v1/sync/sales"), 2, error) << true;
        QTest::newRow("failed expense") << outboxRow(QStringLiteral("/api/v1/financial/expenses"), 1, error) << true;
        QTest::newRow("failed photos") << summaryRow(QStringLiteral("1 foto master"),
                                                     QStringLiteral("/api/v1/admin/photo-assets"), error)
                                       << false;
        QTest::newRow("failed audit") << summaryRow(QStringLiteral("1 catatan Audit"), QStringLiteral("/api/v1/audit"),
                                                    error)
                                      << false;
        QTest::newRow("void") << summaryRow(QStringLiteral("S-1"), QStringLiteral("/api/v1/sync/sales/S-1/void"), error)
                              << false;
        QTest::newRow("purchase-order drafts")
            << summaryRow(QStringLiteral("2 draf PO"), QStringLiteral("/api/v1/purchasing/purchase-orders"), error)
            << false;
    }

    void onlyFailedEntriesTheServerMayDoWithoutOfferArchive()
    {
        QFETCH(SyncQueueRow, row);
        QFETCH(bool, archive);
        QCOMPARE(row.offersArchive(), archive);
    }

    // The tester checks the model against the item-model contract and reports through QtTest.
    // FailedRole follows a present error, VerifiesClosingRole the closings endpoint, and the
    // display role is the row's title.
    void theModelHoldsItsLines()
    {
        SyncQueueModel model({outboxRow(QStringLiteral("/api/v1/sync/sales"), 1, QStringLiteral("timeout")),
                              summaryRow(QStringLiteral("CL-1"), QStringLiteral("/api/v1/operations/closings"))});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data(SyncQueueModel::FailedRole).toBool(), true);
        QCOMPARE(model.index(1).data(SyncQueueModel::FailedRole).toBool(), false);
        QCOMPARE(model.index(0).data(SyncQueueModel::VerifiesClosingRole).toBool(), false);
        QCOMPARE(model.index(1).data(SyncQueueModel::VerifiesClosingRole).toBool(), true);
        QCOMPARE(model.index(1).data().toString(), QStringLiteral("Tutup buku · CL-1"));
    }
};

TESSALY_TEST(SyncQueueRowsTest)

#include "sync_queue_rows_test.moc"
