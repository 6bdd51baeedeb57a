/*
 * Tests the stock count dialog and its barcode entry. A count that differs from the system stock
 * needs a reason of at least five trimmed characters. It is stored as PENDING and queued for sync,
 * and it never moves stock on the device. A count that matches is stored as MATCHED. Refused
 * input, a deleted product, Escape and a role without permission store nothing. StockFixture opens
 * the dialog for a product, fills the count and reason fields and saves. Its storedCounts and
 * queuedCounts helpers read the local tables back.
 */
#include "pages/purchasing_stock/stock_count_dialog.h"
#include "pages/purchasing_stock/stock_count_review.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "stock_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The notices on success: a difference waits for approval, and a match is closed at once.
const QString kPendingNotice = QStringLiteral("Stok opname tersimpan dan menunggu persetujuan supervisor");
const QString kMatchedNotice = QStringLiteral("Stok opname cocok dan tersimpan");

}  // namespace

class StockCountTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QApplication::setDoubleClickInterval(0); }

    void aDifferenceWithAFiveCharacterReasonWaitsForTheSupervisor()
    {
        StockFixture f;
        f.countProduct(QStringLiteral("P1"));
        EVENTUALLY_VERIFY(f.countDialog());
        // P1 starts with a system stock of 9.0 pcs, which the count field also shows.
        QCOMPARE(f.countDialog()->findChild<QLabel*>(QStringLiteral("stockCountSystemStock"))->text(),
                 QStringLiteral("Stok sistem: 9.0 pcs"));
        // The count field opens with the system stock selected, so the typed count replaces it.
        QCOMPARE(f.countInput()->text(), QStringLiteral("9.0"));
        QCOMPARE(f.countInput()->selectedText(), QStringLiteral("9.0"));
        QCOMPARE(f.countDialog()->focusWidget(), f.countInput());
        // Tab moves focus from the count to the reason field.
        QTest::keyClick(f.countInput(), Qt::Key_Tab);
        QCOMPARE(f.countDialog()->focusWidget(), f.reasonInput());
        // The shell's reload count is read first, so the test can require exactly one reload after
        // the save.
        const qint64 reloadsBefore = f.shell->reloads;

        // A count of 7 against 9 needs a reason. "  abcde  " trims to five characters, the
        // shortest accepted (" abcd " is refused below).
        f.saveCount(QStringLiteral("7"), QStringLiteral("  abcde  "));
        QCOMPARE(f.shell->notices, QStringList{kPendingNotice});
        QCOMPARE(f.shell->reloads, reloadsBefore + 1);
        // The stored row keeps the count as 7.0 and the reason trimmed.
        const Row stored = f.rows(QStringLiteral("SELECT * FROM stock_opnames")).first();
        QCOMPARE(stored.text("status"), QStringLiteral("PENDING"));
        QCOMPARE(stored.real("physical_stock"), 7.0);
        QCOMPARE(stored.text("reason"), QStringLiteral("abcde"));
        // Exactly one outbox entry goes to the stock counts endpoint. Its payload reuses the
        // stored row's id and writes the count as 7.0.
        const QList<Row> outbox =
            f.rows(QStringLiteral("SELECT payload FROM sync_queue WHERE endpoint = ?"), {kStockCountsPath});
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.first().text("payload"),
                 QStringLiteral(R"({"id":"%1","branchId":"BRANCH-001","productId":"P1","physicalStock":7.0,)"
                                R"("reason":"abcde"})")
                     .arg(stored.text("id")));
        // Counts never move stock on the device.
        QCOMPARE(f.branchStock(QStringLiteral("P1")), 9.0);
        // The save also adds no stock movement row.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM stock_movements")), 0);
    }

    void refusedEntriesStoreNothing_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("notice");
        // A reason of four characters after trimming is refused for a differing count.
        QTest::newRow("four characters") << "7"
                                         << " abcd "
                                         << "Alasan selisih stok minimal 5 karakter";
        // A count that is not a number is refused before the reason is checked.
        QTest::newRow("no number") << "abc"
                                   << "Barang hilang"
                                   << "Stok fisik harus berupa angka nol atau lebih";
        // The dialog lets a matching count through with two characters; the store refuses them.
        QTest::newRow("store's shortest reason") << ""
                                                 << "ok"
                                                 << "Alasan stok opname terlalu singkat";
    }

    // Every refusal shows only its notice and leaves both the counts table and the sync queue
    // empty.
    void refusedEntriesStoreNothing()
    {
        QFETCH(QString, count);
        QFETCH(QString, reason);
        QFETCH(QString, notice);
        StockFixture f;
        f.countProduct(QStringLiteral("P1"));
        f.saveCount(count, reason);
        QCOMPARE(f.shell->notices, QStringList{notice});
        QCOMPARE(f.storedCounts(), 0);
        QCOMPARE(f.queuedCounts(), 0);
    }

    void aProductGoneBeforeSavingIsANotice()
    {
        StockFixture f;
        f.countProduct(QStringLiteral("P1"));
        EVENTUALLY_VERIFY(f.countDialog());
        // The product is deleted while the dialog is open, so the save finds no product.
        f.sql(QStringLiteral("DELETE FROM products WHERE id = 'P1'"));
        f.saveCount(QString(), QString());
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Produk tidak ditemukan")});
        QCOMPARE(f.storedCounts(), 0);
    }

    void theNoticeFollowsTheStoredStatusNotTheShownStock()
    {
        StockFixture f;
        f.countProduct(QStringLiteral("P1"));
        EVENTUALLY_VERIFY(f.countDialog());
        // A sale while the dialog is open: the shown 9 is no longer the branch's stock.
        f.sql(QStringLiteral("UPDATE branch_inventory SET quantity = 8 WHERE product_id = 'P1'"));
        // The count is saved as shown (9) with no reason. The store reads 8, records PENDING, and
        // the notice follows the stored status.
        f.saveCount(QString(), QString());
        QCOMPARE(f.shell->notices, QStringList{kPendingNotice});
        QCOMPARE(f.rows(QStringLiteral("SELECT status, reason FROM stock_opnames")).first().text("status"),
                 QStringLiteral("PENDING"));
    }

    void aMatchingCountIsClosedAtOnceInEitherLanguage()
    {
        StockFixture f;
        // The label follows the English setting, but the saved notice below is still the same
        // Indonesian text.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        f.countProduct(QStringLiteral("P2"));
        EVENTUALLY_VERIFY(f.countDialog());
        QCOMPARE(f.countDialog()->findChild<QLabel*>(QStringLiteral("stockCountSystemStock"))->text(),
                 QStringLiteral("System Stock: 2.5 kg"));
        // "2,5" with a comma is read as 2.5, matching P2's stock, so no reason is needed and "Stok
        // cocok" is stored.
        f.saveCount(QStringLiteral("2,5"), QString());
        QCOMPARE(f.shell->notices, QStringList{kMatchedNotice});
        const Row stored = f.rows(QStringLiteral("SELECT status, reason FROM stock_opnames")).first();
        QCOMPARE(stored.text("status"), QStringLiteral("MATCHED"));
        QCOMPARE(stored.text("reason"), QStringLiteral("Stok cocok"));
    }

    void escapeCancelsTheCount()
    {
        StockFixture f;
        f.countProduct(QStringLiteral("P1"));
        EVENTUALLY_VERIFY(f.countDialog());
        // Escape ends the task with no notice and nothing stored.
        QTest::keyClick(f.countInput(), Qt::Key_Escape);
        EVENTUALLY_VERIFY(*f.done);
        QVERIFY(f.shell->notices.isEmpty());
        QCOMPARE(f.storedCounts(), 0);
    }

    void onlyThoseWhoManageOperationsCount()
    {
        // A cashier is refused at both entry points with the same notice, even under English.
        StockFixture f(QStringLiteral("kasir"));
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        awaitTask(runStockCount(*f.workspace, *f.shell, &f.window, f.product(QStringLiteral("P1"))));
        awaitTask(runBarcodeStockCount(*f.workspace, *f.shell, &f.window));
        QCOMPARE(f.shell->notices,
                 QStringList(2, QStringLiteral("Hanya Admin/Supervisor yang dapat melakukan stok opname")));
        // The review ends without a word for those who do not approve shifts.
        awaitTask(runStockCountReview(*f.workspace, *f.shell, &f.window));
        QCOMPARE(f.shell->notices.size(), 2);
        QVERIFY(f.server.requestsTo(kStockCountsPath).isEmpty());
    }

    void theBarcodeEntryFindsTheProductToCount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("counts");
        // The typed code is trimmed, and Enter from a scanner or the Continue button both open the
        // count.
        QTest::newRow("scanner's Enter") << " 8991 " << true << QString() << true;
        QTest::newRow("Lanjut") << "8991" << false << QString() << true;
        // An unknown code gives a notice with the trimmed code. Blank input ends the task with no
        // notice.
        QTest::newRow("unknown") << " 0000 " << true << "Barcode 0000 tidak ditemukan" << false;
        QTest::newRow("empty") << "   " << true << QString() << false;
    }

    void theBarcodeEntryFindsTheProductToCount()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, notice);
        QFETCH(bool, counts);
        StockFixture f;
        // The branch's stock, not the product row's, is what the count shows.
        f.sql(QStringLiteral("UPDATE branch_inventory SET quantity = 4 WHERE product_id = 'P1'"));
        f.start(runBarcodeStockCount(*f.workspace, *f.shell, &f.window));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockCountBarcodeDialog")));
        auto* code = f.dialog(QStringLiteral("stockCountBarcodeDialog"))
                         ->findChild<QLineEdit*>(QStringLiteral("stockCountBarcode"));
        // The code field has focus as soon as the barcode dialog opens.
        QCOMPARE(f.dialog(QStringLiteral("stockCountBarcodeDialog"))->focusWidget(), code);
        QTest::keyClicks(code, typed);
        if (byEnter)
            QTest::keyClick(code, Qt::Key_Return);
        else
            QTest::mouseClick(f.dialog(QStringLiteral("stockCountBarcodeDialog"))
                                  ->findChild<QPushButton*>(QStringLiteral("stockCountContinue")),
                              Qt::LeftButton);
        // When the code is found, the count dialog is titled with the product's name and prefilled
        // with the branch's 4.0. Escape then closes it.
        if (counts) {
            EVENTUALLY_VERIFY(f.countDialog());
            QVERIFY(showsText(f.countDialog(), QStringLiteral("Stok Opname · Kopi Bubuk")));
            QCOMPARE(f.countInput()->text(), QStringLiteral("4.0"));
            QCOMPARE(f.countDialog()->focusWidget(), f.countInput());
            QTest::keyClick(f.countInput(), Qt::Key_Escape);
        }
        EVENTUALLY_VERIFY(*f.done);
        // Only the unknown code leaves a notice, and no row stores a count.
        QCOMPARE(f.shell->notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(f.storedCounts(), 0);
    }
};

TESSALY_TEST(StockCountTest)

#include "stock_count_test.moc"
