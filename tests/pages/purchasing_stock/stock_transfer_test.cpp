/*
 * Checks the stock transfer pages against the fake server: the branch's transfer list and the
 * buttons each status offers, retrying a failed load, the busy state and reload around a step,
 * idempotency keys across a timeout, the input rules of the reject, request and receipt dialogs,
 * printing a transfer document, and building only the rows in view in a long list. ListFixture
 * opens the list page and counts how often the list was fetched. That count is the main sign that
 * a step finished and the list loaded again. Each test scripts the server's answers before it
 * opens a page, because the page fetches as soon as it opens.
 */
#include "pages/purchasing_stock/stock_transfer_list_view.h"
#include "pages/purchasing_stock/stock_transfer_rules.h"
#include "pages/purchasing_stock/stock_transfers.h"
#include "stock_transfer_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Six transfers with mixed snake_case and camelCase keys, a quantity given as text, a null
// dispatched quantity, and a product id and quantity that are not plain values. T9 moves between
// BRANCH-002 and BRANCH-003, so it never touches the active branch; rows 0 to 4 are T1 to T5 in
// order.
const QByteArray kTransferList =
    R"([{"id":"T1","status":"REQUESTED","from_branch_id":"BRANCH-001","to_branch_id":"BRANCH-002",)"
    R"("product_id":"P1","quantity":5,"note":"Untuk promo"},)"
    R"({"id":"T2","status":"APPROVED","fromBranchId":"BRANCH-001","to_branch_id":"BRANCH-002","product_id":"P2",)"
    R"("quantity":"1.5","dispatched_quantity":null},)"
    R"({"id":"T3","status":"IN_TRANSIT","from_branch_id":"BRANCH-002","to_branch_id":"BRANCH-001",)"
    R"("product_id":"P1","quantity":4,"dispatched_quantity":4,"received_quantity":1},)"
    R"({"id":"T4","status":"PARTIAL_RECEIVED","from_branch_id":"BRANCH-002","toBranchId":"BRANCH-001",)"
    R"("product_id":"P1","quantity":2,"dispatched_quantity":2,"received_quantity":1.5},)"
    R"({"id":"T5","status":"RECEIVED","from_branch_id":"BRANCH-002","to_branch_id":"BRANCH-001",)"
    R"("product_id":{"odd":true},"quantity":[1],"variance_quantity":0.5},)"
    R"({"id":"T9","status":"REQUESTED","from_branch_id":"BRANCH-002","to_branch_id":"BRANCH-003",)"
    R"("product_id":"P1","quantity":1}])";

// Collects the button keys in row order, so a whole row's buttons can be compared with one list.
QStringList buttonKeys(const StockActionRow& row)
{
    QStringList keys;
    for (const StockRowButton& button : row.buttons)
        keys.append(button.key);
    return keys;
}

struct ListFixture : TransferFixture {
    using TransferFixture::TransferFixture;

    // Starts the list page task; the server answer must be scripted before this call.
    void openList() { start(showStockTransfers(*workspace, *shell, &window)); }
    StockActionListView* list() const
    {
        return shownList(QStringLiteral("stockTransferDialog"), QStringLiteral("stockTransferList"));
    }
    // Counts GETs of the branch's list: the first load makes 1, and each reload after a step adds
    // 1.
    qsizetype listLoads() const { return server.requestsTo(kBranchTransfers).size(); }
};

}  // namespace

class StockTransferTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QApplication::setDoubleClickInterval(0); }

    // With the server unreachable, both page tasks end without a request and each adds the same
    // notice.
    void transfersNeedTheServer()
    {
        TransferFixture f(false);
        f.start(showStockTransfers(*f.workspace, *f.shell, &f.window));
        EVENTUALLY_VERIFY(*f.done);
        f.start(stockTransferDialog(*f.workspace, *f.shell, &f.window));
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.shell->notices, (QStringList{QStringLiteral("Transfer stok membutuhkan koneksi ke server"),
                                                QStringLiteral("Transfer stok membutuhkan koneksi ke server")}));
        QVERIFY(f.server.requestsTo(kTransfersPath).isEmpty());
    }

    void theListShowsTheBranchsTransfersWithTheStepsOfTheirStatus()
    {
        ListFixture f;
        f.server.script("GET", kBranchTransfers, FakeAnswer::json(200, kTransferList));
        f.openList();
        StockActionListView* list = f.list();
        // The tester checks the list model's consistency for as long as it lives and reports any
        // breach as a QtTest failure.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // T9 moves between two other branches and is left out.
        QCOMPARE(list->rowCount(), 5);
        const StockActionRow& requested = list->rowAt(0);
        // The title is the product id and the quantity with " unit".
        QCOMPARE(requested.title, QStringLiteral("P1 · 5 unit"));
        QCOMPARE(
            requested.subtitle,
            QStringLiteral("BRANCH-001 → BRANCH-002\nREQUESTED · dikirim 0 · diterima 0 · selisih 0\nUntuk promo"));
        QCOMPARE(requested.buttons.first().toolTip, QStringLiteral("Cetak dokumen transfer"));
        // T2's quantity is the text "1.5" and still shows as 1.5.
        QCOMPARE(list->rowAt(1).title, QStringLiteral("P2 · 1.5 unit"));
        // T2 gives its source only as fromBranchId, and its row shows "-" in that place. Without a
        // note the subtitle ends in an empty third line.
        QCOMPARE(list->rowAt(1).subtitle, QStringLiteral("- → BRANCH-002\nAPPROVED · dikirim 0 · diterima 0 · "
                                                         "selisih 0\n"));
        // A product id and a quantity that are not plain values show as their compact JSON text.
        QCOMPARE(list->rowAt(4).title, QStringLiteral(R"({"odd":true} · [1] unit)"));
        // Section 1 is the second subtitle line; T5 has no dispatched or received amount, so both
        // show 0, and its variance shows 0.5.
        QCOMPARE(list->rowAt(4).subtitle.section(QLatin1Char('\n'), 1, 1),
                 QStringLiteral("RECEIVED · dikirim 0 · diterima 0 · selisih 0.5"));
        // Expected keys per status: REQUESTED offers approve and reject, APPROVED offers dispatch,
        // IN_TRANSIT and PARTIAL_RECEIVED offer receive, RECEIVED offers only print, and print
        // always comes first.
        const QList<QStringList> keys{{"print", "approve", "reject"},
                                      {"print", "dispatch"},
                                      {"print", "receive"},
                                      {"print", "receive"},
                                      {"print"}};
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(buttonKeys(list->rowAt(i)), keys.at(i));
        QCOMPARE(list->rowAt(0).buttons.at(1).text, QStringLiteral("Setujui"));
        QCOMPARE(list->rowAt(0).buttons.at(2).text, QStringLiteral("Tolak"));
        QCOMPARE(list->rowAt(1).buttons.at(1).text, QStringLiteral("Kirim"));
        QCOMPARE(list->rowAt(2).buttons.at(1).text, QStringLiteral("Terima"));
    }

    // The first fetch gets HTTP 500 and the second gets the list, so the retry button must fetch
    // again and fill the list.
    void aFailedListOffersToTryAgain()
    {
        ListFixture f;
        f.server.script("GET", kBranchTransfers,
                        QList<FakeAnswer>{FakeAnswer::reply(500), FakeAnswer::json(200, kTransferList)});
        f.openList();
        QLabel* failure = nullptr;
        // The failure label is visible only once the dialog exists, so all three conditions are
        // checked again on each try of the wait.
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockTransferDialog")) &&
                          (failure = f.dialog(QStringLiteral("stockTransferDialog"))
                                         ->findChild<QLabel*>(QStringLiteral("stockTransferFailure"))) &&
                          failure->isVisible());
        QCOMPARE(failure->text(), QStringLiteral("Riwayat transfer gagal dimuat: Server menolak riwayat transfer "
                                                 "(HTTP 500)"));
        f.press(f.dialog(QStringLiteral("stockTransferDialog")), QStringLiteral("stockTransferRetry"));
        // f.list() waits for the list to show, so the check is on the list loaded by the retry.
        QCOMPARE(f.list()->rowCount(), 5);
    }

    // Approving T1 succeeds and reloads the list; dispatching T2 gets HTTP 409, which adds a
    // notice, frees the row and leaves the load count at 2.
    void aStepDisablesItsRowUntilTheServerAnswersThenReloads()
    {
        ListFixture f;
        f.server.script("GET", kBranchTransfers, FakeAnswer::json(200, kTransferList));
        f.server.script("POST", kTransfersPath + QStringLiteral("/T1/approve"), FakeAnswer::reply(200));
        f.server.script("POST", kTransfersPath + QStringLiteral("/T2/dispatch"), FakeAnswer::reply(409));
        f.openList();
        StockActionListView* list = f.list();
        QVERIFY(list->pressButton(0, QStringLiteral("approve")));
        // The row is busy straight after the press, before the server has answered.
        QVERIFY(list->isBusy(0));
        // A second press while the first runs sends nothing.
        QVERIFY(!list->pressButton(0, QStringLiteral("approve")));
        EVENTUALLY_COMPARE(f.listLoads(), 2);
        const auto approvals = f.server.requestsTo(kTransfersPath + QStringLiteral("/T1/approve"));
        QCOMPARE(approvals.size(), 1);
        // An approval sends an empty JSON object as its body.
        QCOMPARE(approvals.first().body, QByteArray("{}"));
        QVERIFY(f.shell->notices.isEmpty());

        // The list is looked up again after the reload instead of reusing the earlier pointer.
        list = f.list();
        QVERIFY(list->pressButton(1, QStringLiteral("dispatch")));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Server menolak transfer stok (HTTP 409)")});
        EVENTUALLY_VERIFY(!list->isBusy(1));
        // A refused step does not reload the list.
        QCOMPARE(f.listLoads(), 2);
    }

    // The first dispatch stalls and the next two succeed. The retry after the timeout must carry
    // the first request's idempotency key, and a press after a success must carry a new key.
    void aRetryAfterATimeOutKeepsItsKey()
    {
        ListFixture f;
        f.server.script("GET", kBranchTransfers, FakeAnswer::json(200, kTransferList));
        const QString dispatch = kTransfersPath + QStringLiteral("/T2/dispatch");
        f.server.script("POST", dispatch,
                        QList<FakeAnswer>{FakeAnswer::stall(), FakeAnswer::reply(200), FakeAnswer::reply(200)});
        f.openList();
        QVERIFY(f.list()->pressButton(1, QStringLiteral("dispatch")));
        EVENTUALLY_COMPARE(f.server.requestsTo(dispatch).size(), 1);
        // Moving the fake clock 11 seconds lets the stalled request time out, which the notice
        // checks below expect.
        f.clock.advance(11s);
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().contains(QStringLiteral("timeout"), Qt::CaseInsensitive));
        EVENTUALLY_VERIFY(!f.list()->isBusy(1));
        // The second dispatch, the retry of the one that timed out; its success reloads the list.
        QVERIFY(f.list()->pressButton(1, QStringLiteral("dispatch")));
        EVENTUALLY_COMPARE(f.listLoads(), 2);
        QVERIFY(f.list()->pressButton(1, QStringLiteral("dispatch")));
        EVENTUALLY_COMPARE(f.listLoads(), 3);
        const auto sent = f.server.requestsTo(dispatch);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));
        // Once the server took it, the same press again is a new request.
        QVERIFY(sent.at(2).header("idempotency-key") != sent.at(0).header("idempotency-key"));
    }

    // The boundary is checked after trimming: "  rusk  " keeps 4 characters and is refused, while
    // " rusak " keeps 5 and is sent.
    void aRejectionNeedsAReasonOfFiveCharacters_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("sent");
        QTest::newRow("four after trimming") << "  rusk  " << false;
        QTest::newRow("five") << " rusak " << true;
    }
    void aRejectionNeedsAReasonOfFiveCharacters()
    {
        QFETCH(QString, reason);
        QFETCH(bool, sent);
        ListFixture f;
        f.server.script("GET", kBranchTransfers, FakeAnswer::json(200, kTransferList));
        const QString reject = kTransfersPath + QStringLiteral("/T1/reject");
        f.server.script("POST", reject, FakeAnswer::reply(200));
        f.openList();
        QVERIFY(f.list()->pressButton(0, QStringLiteral("reject")));
        QDialog* asked = nullptr;
        EVENTUALLY_VERIFY((asked = f.dialog(QStringLiteral("stockTransferRejectDialog"))));
        // The reason field holds its QPlainTextEdit as a child, so the text is set on that inner
        // editor.
        asked->findChild<QWidget*>(QStringLiteral("stockTransferRejectReason"))
            ->findChild<QPlainTextEdit*>()
            ->setPlainText(reason);
        f.press(asked, QStringLiteral("stockTransferRejectConfirm"));
        // A sent rejection reloads the list, and its body holds the trimmed reason; a refused one
        // sends nothing and only adds the notice.
        if (sent) {
            EVENTUALLY_COMPARE(f.listLoads(), 2);
            QCOMPARE(toJsonText(f.server.requestsTo(reject).first().bodyJson()),
                     QStringLiteral(R"({"reason":"rusak"})"));
            QVERIFY(f.shell->notices.isEmpty());
        } else {
            EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Alasan penolakan minimal 5 karakter")});
            QVERIFY(f.server.requestsTo(reject).isEmpty());
        }
    }

    // "1000,5" uses a comma as the decimal sign and is sent as 1000.5, even though the chosen
    // product shows only 2.5 kg in stock. A missing branch, a missing product, zero or an empty
    // quantity each send nothing.
    void theRequestOffersOtherActiveBranchesAndSendsCompleteEntriesOnly_data()
    {
        QTest::addColumn<bool>("chooseBranch");
        QTest::addColumn<bool>("chooseProduct");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("sent");
        QTest::newRow("complete, more than the stock") << true << true << "1000,5" << true;
        QTest::newRow("no branch") << false << true << "1" << false;
        QTest::newRow("no product") << true << false << "1" << false;
        QTest::newRow("zero") << true << true << "0" << false;
        QTest::newRow("empty") << true << true << "" << false;
    }
    void theRequestOffersOtherActiveBranchesAndSendsCompleteEntriesOnly()
    {
        QFETCH(bool, chooseBranch);
        QFETCH(bool, chooseProduct);
        QFETCH(QString, quantity);
        QFETCH(bool, sent);
        TransferFixture f;
        f.server.script("POST", kTransfersPath, FakeAnswer::reply(201));
        f.start(stockTransferDialog(*f.workspace, *f.shell, &f.window));
        QDialog* asked = nullptr;
        EVENTUALLY_VERIFY((asked = f.dialog(QStringLiteral("stockTransferRequestDialog"))));
        auto* destination = asked->findChild<QComboBox*>(QStringLiteral("stockTransferDestination"));
        // Only BRANCH-002 is offered: the active BRANCH-001 and the inactive BRANCH-003 are left
        // out, and no branch is chosen at first.
        QCOMPARE(destination->count(), 1);
        QCOMPARE(destination->itemText(0), QStringLiteral("BRANCH-002 · Cabang Dua"));
        QCOMPARE(destination->currentIndex(), -1);
        if (chooseBranch)
            destination->setCurrentIndex(0);
        if (chooseProduct) {
            QLineEdit* product = f.input(asked, QStringLiteral("stockTransferProduct"));
            // Typing "gula" and pressing Return picks the suggestion, and the field then shows the
            // product's name and stock.
            QTest::keyClicks(product, QStringLiteral("gula"));
            QTest::keyClick(product, Qt::Key_Return);
            QCOMPARE(product->text(), QStringLiteral("Gula Pasir · tersedia 2.5 kg"));
        }
        QTest::keyClicks(f.input(asked, QStringLiteral("stockTransferQuantity")), quantity);
        asked->findChild<QWidget*>(QStringLiteral("stockTransferNote"))
            ->findChild<QPlainTextEdit*>()
            ->setPlainText(QStringLiteral("  untuk cabang dua "));
        f.press(asked, QStringLiteral("stockTransferSubmit"));
        // The task ends in every case. An incomplete entry ends it without a request and without a
        // notice.
        EVENTUALLY_VERIFY(*f.done);
        const auto requests = f.server.requestsTo(kTransfersPath);
        if (!sent) {
            QVERIFY(requests.isEmpty());
            QVERIFY(f.shell->notices.isEmpty());
            return;
        }
        QCOMPARE(requests.size(), 1);
        // The body takes the source from the active branch and the product id from the picked
        // suggestion, with the note trimmed.
        QCOMPARE(toJsonText(requests.first().bodyJson()),
                 QStringLiteral(R"({"fromBranchId":"BRANCH-001","toBranchId":"BRANCH-002","productId":"P2",)"
                                R"("quantity":1000.5,"note":"untuk cabang dua"})"));
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Transfer stok diajukan untuk persetujuan")});
    }

    // T3 was dispatched 4 and has received 1, so 3.0 is outstanding. A final receipt below that,
    // such as 2, needs a note of at least 5 characters: "kur" is refused and "pecah 1" is sent. An
    // empty quantity keeps the prefilled 3.0. A partial receipt needs no note, and 9 is sent as
    // entered. "-" sends nothing and raises no notice.
    void aReceiptNeedsANoteOnlyForAShortLastReceipt_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("last");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("sent");
        QTest::newRow("short last, short note") << "2" << true << "kur"
                                                << "Alasan selisih minimal 5 karakter" << false;
        QTest::newRow("short last, with note") << "2" << true << "pecah 1"
                                               << "Penerimaan transfer diselesaikan" << true;
        QTest::newRow("full, no note") << "" << true << ""
                                       << "Penerimaan transfer diselesaikan" << true;
        QTest::newRow("partial, no note") << "1" << false << ""
                                          << "Penerimaan sebagian tersimpan" << true;
        QTest::newRow("above, as entered") << "9" << true << ""
                                           << "Penerimaan transfer diselesaikan" << true;
        QTest::newRow("not a number") << "-" << true << ""
                                      << "" << false;
    }
    void aReceiptNeedsANoteOnlyForAShortLastReceipt()
    {
        QFETCH(QString, quantity);
        QFETCH(bool, last);
        QFETCH(QString, note);
        QFETCH(QString, notice);
        QFETCH(bool, sent);
        ListFixture f;
        f.server.script("GET", kBranchTransfers, FakeAnswer::json(200, kTransferList));
        const QString receive = kTransfersPath + QStringLiteral("/T3/receive");
        f.server.script("POST", receive, FakeAnswer::reply(200));
        f.openList();
        QVERIFY(f.list()->pressButton(2, QStringLiteral("receive")));
        QDialog* asked = nullptr;
        EVENTUALLY_VERIFY((asked = f.dialog(QStringLiteral("stockTransferReceiptDialog"))));
        // The row stays busy while its receipt dialog is open.
        QVERIFY(f.list()->isBusy(2));
        QCOMPARE(asked->findChild<QLabel*>(QStringLiteral("stockTransferOutstanding"))->text(),
                 QStringLiteral("Barang dalam perjalanan: 3.0 unit"));
        QLineEdit* received = f.input(asked, QStringLiteral("stockTransferReceived"));
        QCOMPARE(received->text(), QStringLiteral("3.0"));
        if (!quantity.isEmpty())
            received->setText(quantity);
        asked->findChild<QCheckBox*>(QStringLiteral("stockTransferFinalReceipt"))->setChecked(last);
        asked->findChild<QWidget*>(QStringLiteral("stockTransferReceiptNote"))
            ->findChild<QPlainTextEdit*>()
            ->setPlainText(note);
        // Taken before saving, so the check below counts exactly one window reload for this save.
        const int reloads = f.shell->reloads;
        f.press(asked, QStringLiteral("stockTransferReceiptSave"));
        // Whatever the outcome, the list and the window are loaded again.
        EVENTUALLY_COMPARE(f.listLoads(), 2);
        QCOMPARE(f.shell->reloads, reloads + 1);
        QCOMPARE(f.shell->notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        const auto requests = f.server.requestsTo(receive);
        QCOMPARE(requests.size(), sent ? 1 : 0);
        if (sent) {
            const Json body = requests.first().bodyJson();
            QCOMPARE(body.at("finalReceipt").get<bool>(), last);
            // When no quantity was typed, the prefilled 3.0 is sent.
            QCOMPARE(body.at("quantity").get<double>(), quantity.isEmpty() ? 3.0 : quantity.toDouble());
            QCOMPARE(QString::fromStdString(body.at("note").get<std::string>()), note.trimmed());
        }
    }

    // Prints T1 to the configured printer, then prints a transfer with no id, then prints with the
    // printer refusing the job, and checks the job names and the notices of each.
    void printingARowSendsItsDocumentToTheReceiptPrinter()
    {
        ListFixture f;
        f.server.script("GET", kBranchTransfers, FakeAnswer::json(200, kTransferList));
        FakePrinting& printing = f.folder.platform().printing;
        printing.printers = {{QStringLiteral("Kasir58"), true}};
        // Names the printer in the workspace's printer setup, so the print goes to that printer,
        // which the fake printing layer offers.
        f.workspace->update([](WorkspaceData& data) {
            data.printerSetup.printerUrl = QStringLiteral("Kasir58");
            data.printerSetup.paperWidth = 58;
        });
        f.openList();
        QVERIFY(f.list()->pressButton(0, QStringLiteral("print")));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        QCOMPARE(f.shell->notices, (QStringList{QStringLiteral("Menyiapkan dokumen transfer…"),
                                                QStringLiteral("Dokumen transfer dikirim ke Kasir58")}));
        QCOMPARE(printing.jobs.size(), 1);
        QCOMPARE(printing.jobs.first().jobName, QStringLiteral("Transfer Stok T1"));
        // A transfer without an id still prints, with an empty id in the job name.
        f.start(printStockTransfer(*f.workspace, *f.shell, Json{{"status", "RECEIVED"}}));
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(printing.jobs.last().jobName, QStringLiteral("Transfer Stok "));
        // With printing.accept false the fake printer refuses the job, and the task ends with a
        // failure notice.
        printing.accept = false;
        f.start(printStockTransfer(*f.workspace, *f.shell, Json{{"status", "RECEIVED"}}));
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.shell->notices.last(),
                 QStringLiteral("Cetak dokumen transfer gagal: Pencetakan dibatalkan atau ditolak printer"));
    }

    void aLongListMakesOnlyTheRowsInSight()
    {
        // A standalone list whose rows use the same title and subtitle text as the transfer list,
        // with no buttons.
        StockActionListView list(QStringLiteral("longList"), 3, [](const Json& transfer) {
            return StockActionRow{
                QStringLiteral("swap_horiz"), Qt::blue, transferTitle(transfer), transferSubtitle(transfer), {}};
        });
        QList<Json> transfers;
        for (int i = 0; i < 5000; ++i)
            transfers.append(Json{{"id", i}, {"product_id", "P1"}, {"quantity", i}});
        list.resize(760, 480);
        list.show();
        list.setObjects(transfers);
        QCoreApplication::processEvents();
        QCOMPARE(list.rowCount(), 5000);
        // With 5000 objects in a 480-pixel-high view, only the rows near the view may be made;
        // fewer than 50 shows that rows are made only as they come into sight.
        QVERIFY(list.madeRows() > 0);
        QVERIFY(list.madeRows() < 50);
    }
};

// Registers the test class with the project's test runner.
TESSALY_TEST(StockTransferTest)

#include "stock_transfer_test.moc"
