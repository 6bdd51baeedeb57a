/*
 * Checks the purchase-order desk end to end against a scripted fake server, a fake clock and the
 * local database. The tests cover how each order status and each malformed field render as a card,
 * who may open the desk and when, and the empty and failed list. They also cover the approval
 * question and its stage parameter, failing and stalled steps, and the list re-read after a step
 * succeeds. Finally they check the revisions and receipts stored locally, which opening or a step
 * sends again. Each test builds its own DeskFixture, scripts answers before open, then inspects
 * requests, notices and widgets.
 */
#include "pages/purchasing_stock/purchase_order_desk.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/purchase_draft_store.h"
#include "data/database/settings_store.h"
#include "purchase_order_desk_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/shown_text.h"
#include "support/test_registry.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Every status plus malformed fields. Totals round to whole rupiah: 125000.4 shows Rp125.000 and
// 99999.5 shows Rp100.000. A text or huge total such as "abc" or 1e300 shows Rp0, and so does a
// text or null received total. A missing or text next_approval_sequence gives no step button.
// Lowercase "sent" still gets the sent label but no step and the plain menu.
const QByteArray kEveryState = R"([
  {"id":"PO-D","supplier_name":"CV Sumber Rejeki","status":"DRAFT","total":125000.4,"received_total":0,
   "expected_at":"2026-12-20"},
  {"id":"PO-P3","supplier_name":"PT Maju","status":"PENDING_APPROVAL","next_approval_sequence":3,"total":99999.5},
  {"id":"PO-PX","status":"PENDING_APPROVAL","next_approval_sequence":"2"},
  {"id":"PO-PN","status":"PENDING_APPROVAL"},
  {"id":"PO-A","supplier_name":"PT Maju","status":"APPROVED","total":5000,"received_total":"x"},
  {"id":"PO-S","status":"SENT","total":"abc","received_total":null,"expected_at":null},
  {"id":"PO-s","status":"sent","total":2500},
  {"id":"PO-R","status":"PARTIAL","total":8000,"received_total":5000},
  {"id":"PO-C","status":"COMPLETED","total":1e300},
  {"id":"PO-X","status":"CANCELLED"}
])";

// The menu of a SENT order; kPlainMenu is what the lowercase sent, PARTIAL, COMPLETED and
// CANCELLED orders get.
const QString kSentMenu = QStringLiteral("supplier_link,matching,revision,portrait,landscape");
const QString kPlainMenu = QStringLiteral("matching,portrait,landscape");

QString approvalOrders(const char* sequence)
{
    // The sequence is pasted in as raw JSON number text, so "2.7" arrives as a decimal and "1" as
    // a whole number.
    return QStringLiteral(R"([{"id":"PO-7","document_number":"PO/2026/007","supplier_id":"SUP-1",)"
                          R"("branch_name":"Cabang Utama","status":"PENDING_APPROVAL","next_approval_sequence":%1,)"
                          R"("total":1250000}])")
        .arg(QLatin1String(sequence));
}

QString confirmationText(QDialog* question)
{
    // The confirmation body is the label that starts with "Nomor: "; the result is empty when no
    // label matches.
    for (QLabel* label : question->findChildren<QLabel*>()) {
        if (label->text().startsWith(QLatin1String("Nomor: ")))
            return label->text();
    }
    return {};
}

}  // namespace

class PurchaseOrderDeskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachRowShowsItsStateStepAndMenu()
    {
        DeskFixture f;
        f.listOrders(kEveryState);
        f.open();
        // Cards are described in this fixed order, so one comparison covers titles, amounts,
        // received lines, step texts and menu values of every row.
        const QStringList ids{QStringLiteral("PO-D"),  QStringLiteral("PO-P3"), QStringLiteral("PO-PX"),
                              QStringLiteral("PO-PN"), QStringLiteral("PO-A"),  QStringLiteral("PO-S"),
                              QStringLiteral("PO-s"),  QStringLiteral("PO-R"),  QStringLiteral("PO-C"),
                              QStringLiteral("PO-X")};
        QStringList shown;
        for (const QString& id : ids)
            shown.append(f.describe(id));
        // One menu shared by all three pending rows, whether or not they carry a usable stage.
        const QString pendingMenu = QStringLiteral("signatories,secure_assets,matching,revision,portrait,landscape");
        QCOMPARE(
            shown,
            QStringList(
                {QStringLiteral("PO-D · CV Sumber Rejeki|Draft · nilai Rp125.000|Diterima Rp0 · estimasi "
                                "2026-12-20|Ajukan|signatories,secure_assets,matching,portrait,landscape"),
                 QStringLiteral("PO-P3 · PT Maju|Menunggu Persetujuan · nilai Rp100.000|Diterima Rp0 · "
                                "estimasi -|Setujui|") +
                     pendingMenu,
                 QStringLiteral("PO-PX · |Menunggu Persetujuan · nilai Rp0|Diterima Rp0 · estimasi -||") + pendingMenu,
                 QStringLiteral("PO-PN · |Menunggu Persetujuan · nilai Rp0|Diterima Rp0 · estimasi -||") + pendingMenu,
                 QStringLiteral("PO-A · PT Maju|Disetujui · nilai Rp5.000|Diterima Rp0 · estimasi "
                                "-|Tandai Dikirim|secure_assets,supplier_link,matching,revision,"
                                "portrait,landscape"),
                 QStringLiteral("PO-S · |Dikirim · nilai Rp0|Diterima Rp0 · estimasi -|Terima|") + kSentMenu,
                 QStringLiteral("PO-s · |Dikirim · nilai Rp2.500|Diterima Rp0 · estimasi -||") + kPlainMenu,
                 QStringLiteral("PO-R · |Diterima Sebagian · nilai Rp8.000|Diterima Rp5.000 · estimasi "
                                "-|Terima|") +
                     kPlainMenu,
                 QStringLiteral("PO-C · |Selesai · nilai Rp0|Diterima Rp0 · estimasi -||") + kPlainMenu,
                 QStringLiteral("PO-X · |Dibatalkan · nilai Rp0|Diterima Rp0 · estimasi -||") + kPlainMenu}));
        QCOMPARE(f.desk()->windowTitle(), QStringLiteral("Purchase Order"));
        QCOMPARE(f.documentsButton(QStringLiteral("PO-D"))->toolTip(), QStringLiteral("Dokumen PO"));
        const auto* secureAssets =
            f.documentsButton(QStringLiteral("PO-A"))->menu()->findChild<QAction*>(QStringLiteral("secure_assets"));
        QCOMPARE(shownText(secureAssets->text()), QStringLiteral("Tanda Tangan & Stempel Aman"));

        // Switching language relabels step buttons live, so "Terima" becomes "Accept". The status
        // label checked next keeps the text it was built with.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        EVENTUALLY_COMPARE(f.stepButton(QStringLiteral("PO-S"))->text(), QStringLiteral("Accept"));
        QCOMPARE(f.row(QStringLiteral("PO-S"))->findChild<QLabel*>(QStringLiteral("purchaseOrderStatus"))->text(),
                 QStringLiteral("Dikirim · nilai Rp0"));
        QCOMPARE(f.stepButton(QStringLiteral("PO-A"))->text(), QStringLiteral("Mark as Sent"));
    }

    void opensOnlyForOperationsAndOnline()
    {
        // A "kasir" user gets only the notice, and the list is never read. awaitTask is used
        // because no dialog appears to wait for.
        DeskFixture cashier(QStringLiteral("kasir"));
        cashier.listOrders("[]");
        awaitTask(showPurchaseOrderDesk(cashier.context()));
        QCOMPARE(cashier.shell->notices, QStringList{QStringLiteral("Hanya Pemilik/Admin yang dapat mengelola PO")});
        QCOMPARE(cashier.listReads(), 0);

        DeskFixture offline;
        // With an unreachable server the local drafts dialog opens instead, and again no list is
        // read.
        offline.setReachable(false);
        runAction(QStringLiteral("open the desk"), showPurchaseOrderDesk(offline.context()));
        EVENTUALLY_VERIFY(offline.dialog(QStringLiteral("localDraftsDialog")));
        QCOMPARE(offline.listReads(), 0);
    }

    void anEmptyListSaysSoWithOnlyClose()
    {
        DeskFixture f;
        f.listOrders("[]");
        f.open();
        auto* empty = f.desk()->findChild<QLabel*>(QStringLiteral("purchaseOrderDeskEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("Belum ada Purchase Order"));
        QStringList buttons;
        // Only visible push buttons count, so controls hidden in the empty layout are left out of
        // the comparison.
        for (QPushButton* button : f.desk()->findChildren<QPushButton*>()) {
            if (button->isVisible())
                buttons.append(button->text());
        }
        QCOMPARE(buttons, QStringList{QStringLiteral("Tutup")});
    }

    void aFailedListReadIsANoticeAndNoDesk()
    {
        DeskFixture f;
        // A 503 list answer must end in exactly one non-empty notice and no desk dialog.
        f.server.script("GET", kDeskOrdersPath, FakeAnswer::json(503, R"({"error":"sibuk"})"));
        awaitTask(showPurchaseOrderDesk(f.context()));
        QCOMPARE(f.shell->notices.size(), 1);
        QVERIFY(!f.shell->notices.first().isEmpty());
        QVERIFY(!f.desk());
    }

    void approvalSendsTheStageItCompletes_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << QStringLiteral("3") << QStringLiteral("3");
        // A decimal stage is cut down, not rounded: 2.7 is sent as 2, where rounding would give 3.
        QTest::newRow("decimal") << QStringLiteral("2.7") << QStringLiteral("2");
    }

    void approvalSendsTheStageItCompletes()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, expected);
        DeskFixture f;
        f.listOrders(approvalOrders(sequence.toLatin1().constData()).toUtf8());
        f.server.script("POST", deskOrderPath(QStringLiteral("PO-7"), QStringLiteral("approve")),
                        FakeAnswer::json(200, "{}"));
        f.open();

        f.pressStep(QStringLiteral("PO-7"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("approvePurchaseOrder")));
        QDialog* question = f.dialog(QStringLiteral("approvePurchaseOrder"));
        QCOMPARE(question->windowTitle(), QStringLiteral("Setujui Purchase Order?"));
        QCOMPARE(confirmationText(question),
                 QStringLiteral("Nomor: PO/2026/007\nPemasok: SUP-1\nCabang: Cabang Utama\nNilai: Rp1.250.000\n\n"
                                "Periksa rincian sebelum melanjutkan. Keputusan ini akan dicatat."));
        // Cancel is the default button, so pressing Enter on the question does not approve.
        QVERIFY(question->findChild<QPushButton*>(QStringLiteral("approvePurchaseOrderCancel"))->isDefault());
        f.pressIn(QStringLiteral("approvePurchaseOrder"), QStringLiteral("approvePurchaseOrderCancel"));
        EVENTUALLY_VERIFY(f.stepButton(QStringLiteral("PO-7"))->isEnabled());
        // Cancelling sends no approve request and reads no list, yet frees the step button again.
        QCOMPARE(f.server.requestsTo(deskOrderPath(QStringLiteral("PO-7"), QStringLiteral("approve"))).size(), 0);
        QCOMPARE(f.listReads(), 1);

        f.pressStep(QStringLiteral("PO-7"));
        f.pressIn(QStringLiteral("approvePurchaseOrder"), QStringLiteral("approvePurchaseOrderConfirm"));
        // A confirmed approval is followed by a second list read, which is the event this wait
        // keys on.
        EVENTUALLY_COMPARE(f.listReads(), 2);
        const QList<FakeRequest> approvals =
            f.server.requestsTo(deskOrderPath(QStringLiteral("PO-7"), QStringLiteral("approve")));
        QCOMPARE(approvals.size(), 1);
        // The stage goes out as the expectedSequenceNo query, e.g.
        // "/PO-7/approve?expectedSequenceNo=3" for sequence 3.
        QCOMPARE(approvals.first().target,
                 deskOrderPath(QStringLiteral("PO-7"), QStringLiteral("approve?expectedSequenceNo=")) + expected);
    }

    void aFailedApprovalKeepsTheList()
    {
        DeskFixture f;
        f.listOrders(approvalOrders("1").toUtf8());
        f.server.script("POST", deskOrderPath(QStringLiteral("PO-7"), QStringLiteral("approve")),
                        FakeAnswer::json(409, R"({"error":"tahap sudah disetujui"})"));
        f.open();
        f.pressStep(QStringLiteral("PO-7"));
        f.pressIn(QStringLiteral("approvePurchaseOrder"), QStringLiteral("approvePurchaseOrderConfirm"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().contains(QLatin1String("Periksa detail")));
        QCOMPARE(f.listReads(), 1);
        EVENTUALLY_VERIFY(f.stepButton(QStringLiteral("PO-7"))->isEnabled());
        // Field 3 of describe is the step button text.
        QCOMPARE(f.describe(QStringLiteral("PO-7")).section(QLatin1Char('|'), 3, 3), QStringLiteral("Setujui"));
    }

    void aRunningStepDisablesItsRowUntilItEnds()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-D","status":"DRAFT"},{"id":"PO-A","status":"APPROVED"}])");
        // The stalled answer keeps the submit running, so the row's state can be inspected in the
        // middle of the step.
        f.server.script("POST", deskOrderPath(QStringLiteral("PO-D"), QStringLiteral("submit")), FakeAnswer::stall());
        f.open();
        f.pressStep(QStringLiteral("PO-D"));
        EVENTUALLY_COMPARE(f.server.requestsTo(deskOrderPath(QStringLiteral("PO-D"), QStringLiteral("submit"))).size(),
                           1);
        // While the step runs, both buttons of that row are disabled, but another row's step stays
        // usable.
        QVERIFY(!f.stepButton(QStringLiteral("PO-D"))->isEnabled());
        QVERIFY(!f.documentsButton(QStringLiteral("PO-D"))->isEnabled());
        QVERIFY(f.stepButton(QStringLiteral("PO-A"))->isEnabled());
        // A click on the disabled button must not send a second submit; this is checked once the
        // step ends.
        QTest::mouseClick(f.stepButton(QStringLiteral("PO-D")), Qt::LeftButton);

        // Advancing the fake clock by 16 seconds makes the stalled submit fail with the connection
        // notice checked next.
        f.clock.advance(16s);
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QCOMPARE(f.shell->notices.first(),
                 QStringLiteral("Koneksi ke server terputus. Periksa internet lalu coba kembali."));
        EVENTUALLY_VERIFY(f.stepButton(QStringLiteral("PO-D"))->isEnabled());
        QCOMPARE(f.server.requestsTo(deskOrderPath(QStringLiteral("PO-D"), QStringLiteral("submit"))).size(), 1);
        // A failed submit does not read the list again.
        QCOMPARE(f.listReads(), 1);
    }

    void markAsSentReadsTheListAgain()
    {
        DeskFixture f;
        // The two list answers are used in order, so the read after a successful send sees the
        // order as SENT and the step turns into "Terima".
        f.server.script("GET", kDeskOrdersPath,
                        {FakeAnswer::json(200, R"([{"id":"PO-A","status":"APPROVED"}])"),
                         FakeAnswer::json(200, R"([{"id":"PO-A","status":"SENT"}])")});
        f.server.script("POST", deskOrderPath(QStringLiteral("PO-A"), QStringLiteral("send")),
                        FakeAnswer::json(200, "{}"));
        f.open();
        f.pressStep(QStringLiteral("PO-A"));
        EVENTUALLY_COMPARE(f.stepButton(QStringLiteral("PO-A"))->text(), QStringLiteral("Terima"));
        QVERIFY(f.stepButton(QStringLiteral("PO-A"))->isEnabled());
        QCOMPARE(f.listReads(), 2);
    }

    // A revision stored under "pending_po_revision_<id>" is posted once while the desk opens, with
    // the stored JSON as its body. After a 200 answer the setting is emptied and the list is read
    // a second time.
    void aWaitingRevisionIsResentOnceAtOpening()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-P","status":"PENDING_APPROVAL"},{"id":"PO-Q","status":"SENT"}])");
        const QString path = deskOrderPath(QStringLiteral("PO-P"), QStringLiteral("revision"));
        f.server.script("POST", path, FakeAnswer::json(200, R"({"id":"PO-P-R1"})"));
        SettingsStore settings(f.database);
        awaitTask(settings.saveSetting(QStringLiteral("pending_po_revision_PO-P"),
                                       QStringLiteral(R"({"reason":"Harga naik","requestId":"req-1"})")));
        awaitTask(settings.saveSetting(QStringLiteral("pending_po_revision_PO-Q"), QString()));
        f.open();
        QCOMPARE(f.server.requestsTo(path).size(), 1);
        QCOMPARE(toJsonText(f.server.requestsTo(path).first().bodyJson()),
                 QStringLiteral(R"({"reason":"Harga naik","requestId":"req-1"})"));
        QCOMPARE(awaitTask(settings.setting(QStringLiteral("pending_po_revision_PO-P"))), QString());
        QCOMPARE(f.listReads(), 2);
    }

    // The cases where a stored revision must survive: text that is not JSON, and a 503 or 404
    // answer.
    void anUnreadableOrUnansweredRevisionStays_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("status");
        QTest::newRow("not json") << QStringLiteral("{reason") << 200;
        QTest::newRow("server error") << QStringLiteral(R"({"reason":"Harga naik","requestId":"req-1"})") << 503;
        QTest::newRow("not found") << QStringLiteral(R"({"reason":"Harga naik","requestId":"req-1"})") << 404;
    }

    void anUnreadableOrUnansweredRevisionStays()
    {
        QFETCH(QString, stored);
        QFETCH(int, status);
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-P","status":"PENDING_APPROVAL"}])");
        f.server.script("POST", deskOrderPath(QStringLiteral("PO-P"), QStringLiteral("revision")),
                        FakeAnswer::json(status, "{}"));
        SettingsStore settings(f.database);
        awaitTask(settings.saveSetting(QStringLiteral("pending_po_revision_PO-P"), stored));
        f.open();
        // In each case the setting keeps its exact text, the list is read once and no notice
        // appears. In aRevisionRefusedForGoodIsDroppedAtOpening, other 4xx answers drop the
        // revision instead.
        QCOMPARE(awaitTask(settings.setting(QStringLiteral("pending_po_revision_PO-P"))), stored);
        QCOMPARE(f.listReads(), 1);
        QVERIFY(f.shell->notices.isEmpty());
    }

    // A receipt stored with PurchaseDraftStore is offered even on a COMPLETED order, which
    // otherwise has no step, as PO-C in kEveryState shows.
    void aWaitingReceiptIsOfferedWhateverTheState()
    {
        DeskFixture f;
        f.server.script("GET", kDeskOrdersPath,
                        {FakeAnswer::json(200, R"([{"id":"PO-C","status":"COMPLETED"}])"),
                         FakeAnswer::json(200, R"([{"id":"PO-C","status":"COMPLETED"}])")});
        const QString path = deskOrderPath(QStringLiteral("PO-C"), QStringLiteral("receive"));
        f.server.script("POST", path, FakeAnswer::json(201, "{}"));
        const Json stored{{"items", Json::array()}, {"paid", 0}, {"requestId", "req-9"}};
        awaitTask(PurchaseDraftStore(f.database)
                      .savePendingPurchaseReceipt(QStringLiteral("PO-C"), QStringLiteral("req-9"), stored));
        f.open();
        QCOMPARE(f.stepButton(QStringLiteral("PO-C"))->text(), QStringLiteral("Terima"));
        // Pressing the step resends the stored payload unchanged instead of opening the receipt
        // dialog. It then removes the waiting row, posts the saved notice and reads the list
        // again.
        f.pressStep(QStringLiteral("PO-C"));
        EVENTUALLY_COMPARE(f.listReads(), 2);
        QCOMPARE(f.server.requestsTo(path).size(), 1);
        QCOMPARE(toJsonText(f.server.requestsTo(path).first().bodyJson()), toJsonText(stored));
        QVERIFY(!f.dialog(QStringLiteral("purchaseReceiptDialog")));
        QCOMPARE(f.waitingReceipts(), QStringList());
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Penerimaan PO tersimpan; stok dan utang diperbarui")});
        // The second list still says COMPLETED and no receipt is waiting any more, so the step
        // button goes away.
        EVENTUALLY_VERIFY(!f.stepButton(QStringLiteral("PO-C")));
    }

    void aRevisionRefusedForGoodIsDroppedAtOpening_data()
    {
        QTest::addColumn<int>("status");
        // Answers 400, 403, 409 and 422 count as final refusals, unlike 404 and 503 in
        // anUnreadableOrUnansweredRevisionStays.
        for (const int status : {400, 403, 409, 422})
            QTest::newRow(QByteArray::number(status).constData()) << status;
    }

    void aRevisionRefusedForGoodIsDroppedAtOpening()
    {
        QFETCH(int, status);
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-P","status":"PENDING_APPROVAL"}])");
        f.server.script("POST", deskOrderPath(QStringLiteral("PO-P"), QStringLiteral("revision")),
                        FakeAnswer::json(status, R"({"error":"status PO sudah berubah"})"));
        SettingsStore settings(f.database);
        awaitTask(settings.saveSetting(QStringLiteral("pending_po_revision_PO-P"),
                                       QStringLiteral(R"({"reason":"Harga naik","requestId":"req-1"})")));
        f.open();
        // The stored revision is cleared and the list is read once. A single notice starting with
        // "Revisi PO ditolak server: " reports the refusal.
        QCOMPARE(awaitTask(settings.setting(QStringLiteral("pending_po_revision_PO-P"))), QString());
        QCOMPARE(f.listReads(), 1);
        QCOMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().startsWith(QLatin1String("Revisi PO ditolak server: ")));
    }

    void theMenuSharesThePdfs()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-A","status":"APPROVED"}])");
        // Building a PDF reads the order's items first. A 500 answer there must end in the
        // "Dokumen PO gagal dibuat" notice after exactly one items request.
        f.server.script("GET", deskOrderPath(QStringLiteral("PO-A"), QStringLiteral("items")),
                        FakeAnswer::reply(500, "rusak"));
        f.open();
        f.chooseFromMenu(QStringLiteral("PO-A"), QStringLiteral("landscape"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.last().startsWith(QLatin1String("Dokumen PO gagal dibuat")));
        QCOMPARE(f.server.requestsTo(deskOrderPath(QStringLiteral("PO-A"), QStringLiteral("items"))).size(), 1);
    }

    void tabWalksEachRowsButtonAndMenu()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-1","status":"DRAFT"},{"id":"PO-2","status":"COMPLETED"},)"
                     R"({"id":"PO-3","status":"SENT"}])");
        f.open();
        // The desk must be the active window for focus and key events to reach its widgets.
        QApplication::setActiveWindow(f.desk());
        f.stepButton(QStringLiteral("PO-1"))->setFocus(Qt::TabFocusReason);
        // PO-2 is COMPLETED and has no step, so Tab goes from PO-1's menu straight to PO-2's menu.
        // After PO-3's two controls, focus lands on the close button.
        const QList<QWidget*> expected{f.documentsButton(QStringLiteral("PO-1")),
                                       f.documentsButton(QStringLiteral("PO-2")), f.stepButton(QStringLiteral("PO-3")),
                                       f.documentsButton(QStringLiteral("PO-3")),
                                       f.desk()->findChild<QPushButton*>(QStringLiteral("closeButton"))};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Escape closes the desk dialog, which the wait below confirms.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EVENTUALLY_VERIFY(!f.desk());
    }
};

// Registers the class with the test registry so its slots run.
TESSALY_TEST(PurchaseOrderDeskTest)

#include "purchase_order_desk_test.moc"
