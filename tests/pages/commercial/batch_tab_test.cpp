/*
 * Tests the batch tab of the commercial management page: card highlighting by expiry, a receipt
 * that fails to reach the server and is kept offline, receipt input that is refused, a physical
 * count of zero, and the need for products and branches. The card tests call `BatchTab::cardOf`
 * directly with a fake clock. The others drive the page through `CommercialFixture`, whose fake
 * server answers every list with an empty array unless a test scripts it. `fillReceipt` opens and
 * fills the receive dialog, and each test then presses confirm and checks notices, cards,
 * requests, the outbox or the local cache.
 */
#include "commercial_fixture.h"

#include "core/timestamp.h"
#include "data/database/commercial_cache.h"
#include "data/database/outbox_store.h"
#include "pages/commercial/batch_tab.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Builds one server batch of quantity 1250 with the given expiry text, so tests vary only the
// expiry.
Json batchExpiring(const QString& expiry)
{
    return Json{{"id", "B-1"},
                {"product_name", "Kopi Bubuk"},
                {"batch_number", "LOT-1"},
                {"branch_id", "BRANCH-001"},
                {"quantity", 1250},
                {"received_at", "2025-03-01T10:00:00"},
                {"expires_at", toStdString(expiry)}};
}

// Opens the receive dialog, fills it and, when `pickExpiry`, chooses the picker's proposed day.
QDialog* fillReceipt(CommercialFixture& f, const QString& number, const QString& quantity, bool pickExpiry = true)
{
    // The dialog lookup polls until a visible dialog with that name exists, so the click may open
    // it asynchronously.
    QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("batchReceive")), Qt::LeftButton);
    QDialog* dialog = f.dialog(QStringLiteral("receiveDialog"));
    f.type(dialog, QStringLiteral("batchNumber"), number);
    f.type(dialog, QStringLiteral("batchQuantity"), quantity);
    if (pickExpiry) {
        auto* expiry = dialog->findChild<QPushButton*>(QStringLiteral("batchExpiry"));
        QTest::mouseClick(expiry, Qt::LeftButton);
        f.press(f.dialog(QStringLiteral("expiryPicker")), QStringLiteral("expiryPickerConfirm"));
        // The picker's proposed day is expected to be 365 days after the fake clock's now.
        [&] { EVENTUALLY_COMPARE(expiry->text(), QStringLiteral("Kedaluwarsa ") + dayFromNow(f.clock, 365)); }();
    }
    return dialog;
}

}  // namespace

class BatchTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void batchesExpiringWithinThirtyDaysAreHighlighted_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("in 29 days") << 29 << true;
        // An already expired batch counts as within thirty days, while 31 days out is not
        // highlighted.
        QTest::newRow("yesterday") << -1 << true;
        QTest::newRow("in 31 days") << 31 << false;
    }
    void batchesExpiringWithinThirtyDaysAreHighlighted()
    {
        QFETCH(int, days);
        QFETCH(bool, highlighted);
        FakeClock clock;
        const QString expiry = dayFromNow(clock, days);
        const CommercialCard card = BatchTab::cardOf(batchExpiring(expiry), clock.now());
        QCOMPARE(card.highlighted, highlighted);
        QCOMPARE(card.icon, highlighted ? QStringLiteral("warning") : QStringLiteral("inventory_2"));
        QCOMPARE(card.subtitle, QStringLiteral("Cabang BRANCH-001 · Diterima 2025-03-01 · Kedaluwarsa ") + expiry);
        // 1250 is shown with a dot as the thousands separator.
        QCOMPARE(card.trailing, QStringLiteral("1.250"));
        QVERIFY(card.tappable);
    }

    void aBatchWithoutAReadableExpiryIsNotHighlighted()
    {
        FakeClock clock;
        Json missing = batchExpiring({});
        missing.erase("expires_at");
        missing["expires_at"] = nullptr;
        const CommercialCard card = BatchTab::cardOf(missing, clock.now());
        QVERIFY(!card.highlighted);
        QVERIFY(card.subtitle.endsWith(QStringLiteral(" · Kedaluwarsa -")));
        // An expiry that is null or cannot be parsed is never highlighted and shows "-".
        QVERIFY(!BatchTab::cardOf(batchExpiring(QStringLiteral("segera")), clock.now()).highlighted);
    }

    // Runs under the "gudang" role. The server answers the POST with 503, so the receipt is kept
    // on the device and queued in the outbox.
    void aBatchReceivedOfflineShowsItsPendingMarks()
    {
        CommercialFixture f(QStringLiteral("gudang"));
        f.server.script("POST", kBatchesPath, FakeAnswer::reply(503));
        f.open();
        // Surrounding blanks in the batch number are trimmed before sending, and the comma in
        // "1,5" is read as a decimal point, as the reading label confirms.
        QDialog* dialog = fillReceipt(f, QStringLiteral(" LOT-7 "), QStringLiteral("1,5"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("batchQuantityReading"))->text(),
                 QStringLiteral("Dibaca: 1.5"));
        f.press(dialog, QStringLiteral("receiveDialogConfirm"));
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Batch tersimpan di perangkat; menunggu sinkronisasi"}));
        QCOMPARE(f.page->state().batches.size(), 1);
        const CommercialCard card = f.batchCard(0);
        QCOMPARE(card.title, QStringLiteral("Kopi Bubuk · LOT-7 · Penerimaan tertunda"));
        // The pending card names the branch from the workspace list ("Pusat"), whereas server
        // cards show the raw branch id.
        QVERIFY(card.subtitle.startsWith(QStringLiteral("Cabang Pusat · Diterima ")));
        QVERIFY(card.subtitle.endsWith(QStringLiteral(" · lokal, menunggu sinkronisasi")));
        // A pending card shows the received amount with a plus sign instead of the stock quantity.
        QCOMPARE(card.trailing, QStringLiteral("+1.5"));
        QVERIFY(!card.tappable);
        // The outbox payload carries the trimmed number, the decimal quantity and the picked
        // expiry day.
        const QList<Row> outbox = awaitTask(OutboxStore(f.database).pending());
        QCOMPARE(outbox.size(), 1);
        const Json payload = parseJson(outbox.first().text(QStringLiteral("payload")));
        QCOMPARE(toJsonText(payload["batchNumber"]), toJsonText(Json("LOT-7")));
        QCOMPARE(toJsonText(payload["quantity"]), toJsonText(Json(1.5)));
        QCOMPARE(toJsonText(payload["expiresAt"]), toJsonText(Json(toStdString(dayFromNow(f.clock, 365)))));
        // A tap on the pending card opens nothing.
        QListView* list = f.page->findChild<QListView*>(QStringLiteral("batchList"));
        // The click lands on the centre of row 0. The events are then processed, so any dialog a
        // tap would open would exist before the check.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QCoreApplication::processEvents();
        QVERIFY(!f.shownDialog(QStringLiteral("countDialog")));
    }

    // Quantities that are zero, negative, have four decimals or use dots as thousands separators
    // are refused, as are a blank number and a missing expiry.
    void refusedReceiptsKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("pickExpiry");
        QTest::newRow("quantity zero") << "LOT-1"
                                       << "0" << true;
        QTest::newRow("four decimals") << "LOT-1"
                                       << "1.2345" << true;
        QTest::newRow("negative") << "LOT-1"
                                  << "-3" << true;
        QTest::newRow("thousands as decimals") << "LOT-1"
                                               << "1.000.000" << true;
        QTest::newRow("no batch number") << "  "
                                         << "5" << true;
        QTest::newRow("no expiry") << "LOT-1"
                                   << "5" << false;
    }
    void refusedReceiptsKeepTheDialogOpen()
    {
        QFETCH(QString, number);
        QFETCH(QString, quantity);
        QFETCH(bool, pickExpiry);
        CommercialFixture f;
        f.open();
        QDialog* dialog = fillReceipt(f, number, quantity, pickExpiry);
        f.press(dialog, QStringLiteral("receiveDialogConfirm"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("receiveDialogMessage"))->text(),
                 QStringLiteral("Isi nomor batch, jumlah positif, dan tanggal kedaluwarsa"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("batchQuantity"))->text(), quantity);
        // The only request is the initial list load, so the refused receipt sent nothing, and
        // nothing was cached locally either.
        QCOMPARE(f.server.requestsTo(kBatchesPath).size(), 1);
        QCOMPARE(awaitTask(f.database.commercialCache().localInventoryBatches()).size(), 0);
    }

    void aCountOfZeroIsAcceptedAndReplacesTheQuantity()
    {
        CommercialFixture f;
        f.scriptList(kBatchesPath, {batchExpiring(QStringLiteral("2031-01-01"))});
        // The adjust endpoint succeeds with an empty object so the count can complete.
        f.server.script("POST", kBatchesPath + QStringLiteral("/B-1/adjust"), FakeAnswer::json(200, "{}"));
        f.open();
        QListView* list = f.page->findChild<QListView*>(QStringLiteral("batchList"));
        f.page->findChild<QTabBar*>()->setCurrentIndex(4);
        list->setCurrentIndex(list->model()->index(0, 0));
        // Return on the selected card opens the count dialog, which starts with the batch's
        // quantity.
        QTest::keyClick(list, Qt::Key_Return);
        QDialog* dialog = f.dialog(QStringLiteral("countDialog"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("batchCount"))->text(), QStringLiteral("1250"));
        // Four decimals are refused, with a message allowing at most three.
        f.type(dialog, QStringLiteral("batchCount"), QStringLiteral("12.3456"));
        f.press(dialog, QStringLiteral("countDialogConfirm"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("countDialogMessage"))->text(),
                 QStringLiteral("Masukkan jumlah fisik dengan maksimal 3 angka desimal"));
        f.type(dialog, QStringLiteral("batchCount"), QStringLiteral("0"));
        f.press(dialog, QStringLiteral("countDialogConfirm"));
        // A second request to the list path after the initial load means the accepted count has
        // been followed by a reload.
        EVENTUALLY_COMPARE(f.server.requestsTo(kBatchesPath).size(), 2);
        QCOMPARE(toJsonText(f.server.requestsTo(kBatchesPath + QStringLiteral("/B-1/adjust")).first().bodyJson()),
                 toJsonText(Json({{"quantity", 0}})));
        QVERIFY(f.actions.notices.isEmpty());
    }

    void receivingNeedsProductsAndBranches()
    {
        CommercialFixture f;
        // With no products, pressing receive gives a notice instead of opening the dialog.
        f.workspace->update([](WorkspaceData& data) { data.productList.clear(); });
        f.open();
        QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("batchReceive")), Qt::LeftButton);
        QCOMPARE(f.actions.notices, QStringList({"Produk dan cabang harus tersedia"}));
    }
};

TESSALY_TEST(BatchTabTest)
#include "batch_tab_test.moc"
