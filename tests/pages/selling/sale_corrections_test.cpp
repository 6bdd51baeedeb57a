/*
 * Tests the corrections a sale can get after it is made: voiding it, returning items from it, and
 * confirming refunds that wait on a payment provider. Each test seeds a CorrectionsFixture with a
 * role and a sale, scripts the fake central server's answers per method and path, and runs a
 * dialog coroutine. It then drives the widgets and checks notices, reason and authorization
 * prompts, the requests the server received, and the local sales_history, stock_movements,
 * sales_returns and settings rows. The helpers read back sale state, count stock movements, type
 * into the return dialog and make the server store a return while losing its reply.
 */
#include "core/app_locale.h"
#include "corrections_fixture.h"
#include "data/database/settings_store.h"
#include "pages/page_factory.h"
#include "pages/reports/reports_page.h"
#include "pages/selling/provider_refunds.h"
#include "pages/selling/sale_return.h"
#include "pages/selling/sale_return_submission.h"
#include "pages/selling/selling_dialog.h"
#include "pages/selling/void_sale.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// The void, status and returns endpoints for the fixture's sale. Tests script answers on these
// paths and count the requests made to them.
const QString kVoidPath = QStringLiteral("/api/v1/sync/sales/SALE-0001/void");
const QString kStatusPath = QStringLiteral("/api/v1/sync/sales/SALE-0001/status");
const QString kReturnsPath = QStringLiteral("/api/v1/sync/sales/returns");

// Returns "status/sync_status", for example "COMPLETED/pending", so one comparison checks both
// columns. Each part comes from a separate query, and first() expects the sale row to exist.
QString saleStatus(CorrectionsFixture& f)
{
    return f.query(QStringLiteral("SELECT status, sync_status FROM sales_history WHERE id = ?"), {kSale})
               .first()
               .text(QStringLiteral("status")) +
           QLatin1Char('/') +
           f.query(QStringLiteral("SELECT sync_status FROM sales_history WHERE id = ?"), {kSale})
               .first()
               .text(QStringLiteral("sync_status"));
}

// Counts movements of one type across the whole table. A VOID count of 1 means a void restored
// stock once, and 0 means it moved no stock.
qint64 movements(CorrectionsFixture& f, const QString& type)
{
    return f.query(QStringLiteral("SELECT COUNT(*) AS n FROM stock_movements WHERE movement_type = ?"), {type})
        .first()
        .integer(QStringLiteral("n"));
}

// The line index follows the order of the returnQuantity fields in the dialog.
void setQuantity(CorrectionsFixture& f, int line, const QString& text)
{
    // Typed, as the dialog follows what the user types.
    auto* field = f.find<SellingDialog>(QStringLiteral("returnDialog"))
                      ->findChildren<FormField*>(QStringLiteral("returnQuantity"))
                      .at(line)
                      ->findChild<QLineEdit*>();
    // Selecting the existing text first makes the typed value replace it instead of being added to
    // it.
    field->selectAll();
    QTest::keyClicks(field, text);
}

// The reason is set directly, without keystrokes, unlike the quantities.
void setReason(CorrectionsFixture& f, const QString& text)
{
    auto* field =
        f.find<SellingDialog>(QStringLiteral("returnDialog"))->findChild<FormField*>(QStringLiteral("returnReason"));
    field->setText(text);
}

QString dialogLabel(CorrectionsFixture& f, const char* name)
{
    return f.find<SellingDialog>(QStringLiteral("returnDialog"))->findChild<QLabel*>(QLatin1String(name))->text();
}

// The server stores the return and its answer is lost; the stored return reads back.
void storeReturnAndLoseAnswer(CorrectionsFixture& f)
{
    // The handler runs on every request but acts only on a POST to the returns path. It turns the
    // client's camelCase body into the server's snake_case record and scripts a GET for that id to
    // answer with it.
    QObject::connect(&f.server, &FakeCentralServer::requestReceived, &f.server, [&f] {
        const FakeRequest& request = f.server.requests().last();
        if (request.method != "POST" || request.path() != kReturnsPath)
            return;
        const Json body = request.bodyJson();
        Json stored = Json::object();
        stored["id"] = body["id"];
        stored["sale_id"] = body["saleId"];
        stored["product_id"] = body["productId"];
        stored["quantity"] = body["quantity"];
        stored["refund_amount"] = body["refundAmount"];
        stored["refund_method"] = body["refundMethod"];
        // The read-back path uses the id taken from the posted body, so only a lookup by the id
        // the client sent gets the stored record.
        f.server.script("GET", kReturnsPath + QLatin1Char('/') + fromStdString(body["id"].get<std::string>()),
                        FakeAnswer::json(200, toJsonBytes(stored)));
    });
    // The POST itself times out with 504, so the client must find its return by reading it back.
    f.server.script("POST", kReturnsPath, FakeAnswer::reply(504));
}

// Returns an empty list when the model has no rows, because the row check is part of the loop
// condition.
QStringList firstRowTexts(const QAbstractItemModel& model)
{
    QStringList texts;
    for (int column = 0; model.rowCount() > 0 && column < model.columnCount(); ++column)
        texts << model.index(0, column).data().toString();
    return texts;
}

}  // namespace

class SaleCorrectionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test so that the English test does not leave its language behind.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // ---- void ----

    void kasirMayNotVoid()
    {
        // A cashier role is refused with a notice before any request is made.
        CorrectionsFixture f(QStringLiteral("kasir"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        awaitTask(voidSaleDialog(f.context(), f.historyRow(kSale)));
        QCOMPARE(f.actions.notices,
                 QStringList{QStringLiteral("Hanya Pemilik, Admin, atau Supervisor yang dapat membatalkan transaksi")});
        QVERIFY(f.server.requests().isEmpty());
    }

    void returnedSaleIsRefusedBeforeTheReason()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        // The sale is treated as already returned, and that refusal comes before the reason
        // prompt, so no reason title is recorded.
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"), 2, 1);
        awaitTask(voidSaleDialog(f.context(), f.historyRow(kSale)));
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Transaksi yang sudah diretur tidak dapat dibatalkan. "
                                                               "Gunakan alur retur untuk koreksi berikutnya.")});
        QVERIFY(f.actions.reasonTitles.isEmpty());
    }

    void voidedAndSyncedSaleNeedsNothing()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        // A sale that is already voided and synced needs no prompt, authorization or request.
        f.addSale(kSale, QStringLiteral("VOIDED"), QStringLiteral("synced"));
        awaitTask(voidSaleDialog(f.context(), f.historyRow(kSale)));
        QVERIFY(f.actions.notices.isEmpty());
        QVERIFY(f.actions.reasonTitles.isEmpty());
        QVERIFY(f.actions.authorizations.isEmpty());
        QVERIFY(f.server.requests().isEmpty());
    }

    // The row is flagged as existing only on the server, yet a synced local copy is there. The
    // void goes through the reason prompt and the authorization, and the local copy becomes
    // VOIDED/synced with one VOID stock movement.
    void syncedLocalSaleShownAsCentralTwinIsVoidedHereToo()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        f.server.script("POST", kVoidPath, FakeAnswer::json(200, R"({"status":"voided"})"));
        Json row = f.historyRow(kSale);
        row["remote_only"] = true;
        awaitTask(voidSaleDialog(f.context(), row));
        QCOMPARE(f.actions.reasonTitles, QStringList{QStringLiteral("Alasan pembatalan transaksi")});
        QCOMPARE(f.actions.authorizations,
                 QStringList{QStringLiteral("TRANSACTION_CORRECTION: Batalkan transaksi ") + kSale});
        // The token produced by the authorization is sent in the sensitive-action header of the
        // void request.
        QCOMPARE(f.server.requestsTo(kVoidPath).first().header("X-Sensitive-Action-Token"), QByteArray("token-1"));
        QCOMPARE(saleStatus(f), QStringLiteral("VOIDED/synced"));
        QCOMPARE(movements(f, QStringLiteral("VOID")), 1);
        QCOMPARE(f.actions.notices.last(),
                 QStringLiteral("Transaksi dibatalkan, stok dipulihkan, dan tercatat di audit"));
    }

    // A pending sale is first looked up on the server. A 404 stops the void before it is posted,
    // and the local row stays COMPLETED/pending.
    void offlineSaleTheServerLacksIsNotVoided()
    {
        CorrectionsFixture f(QStringLiteral("admin"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("pending"));
        f.server.script("GET", kStatusPath, FakeAnswer::reply(404));
        awaitTask(voidSaleDialog(f.context(), f.historyRow(kSale)));
        QCOMPARE(f.actions.notices,
                 QStringList{QStringLiteral("Pembatalan belum berhasil: Penjualan belum diterima server")});
        QVERIFY(f.server.requestsTo(kVoidPath).isEmpty());
        QCOMPARE(saleStatus(f), QStringLiteral("COMPLETED/pending"));
    }

    // When the POST times out but the status read shows the sale voided, the void is recorded
    // locally and announced as if the POST had succeeded.
    void lostAnswerOfAVoidTheServerHoldsIsRecorded()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        f.server.script("POST", kVoidPath, FakeAnswer::reply(504));
        f.server.script("GET", kStatusPath, FakeAnswer::json(200, R"({"status":"voided"})"));
        awaitTask(voidSaleDialog(f.context(), f.historyRow(kSale)));
        QCOMPARE(saleStatus(f), QStringLiteral("VOIDED/synced"));
        QCOMPARE(f.actions.notices.last(),
                 QStringLiteral("Transaksi dibatalkan, stok dipulihkan, dan tercatat di audit"));
    }

    // A sale voided locally but not yet synced is finished without asking for a reason. The stored
    // reason is sent, an already_voided answer is accepted, and no further VOID stock movement is
    // added.
    void finishingALocalVoidSendsTheStoredReasonAndMovesNoStock()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("VOIDED"), QStringLiteral("pending"));
        f.server.script("GET", kStatusPath, FakeAnswer::json(200, R"({"status":"COMPLETED"})"));
        f.server.script("POST", kVoidPath, FakeAnswer::json(200, R"({"status":"already_voided"})"));
        awaitTask(voidSaleDialog(f.context(), f.historyRow(kSale)));
        QVERIFY(f.actions.reasonTitles.isEmpty());
        QCOMPARE(f.server.requestsTo(kVoidPath).first().bodyJson()["reason"].get<std::string>(), "Salah input");
        QCOMPARE(saleStatus(f), QStringLiteral("VOIDED/synced"));
        QCOMPARE(movements(f, QStringLiteral("VOID")), 0);
    }

    // A 401 on the void and again on the token refresh opens one sign-in prompt, gives no notice
    // and leaves the sale untouched.
    void expiredSessionOpensTheSignInPrompt()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        f.server.script("POST", kVoidPath, FakeAnswer::reply(401));
        f.server.script("POST", QStringLiteral("/api/v1/auth/refresh"), FakeAnswer::reply(401));
        awaitTask(voidSaleDialog(f.context(), f.historyRow(kSale)));
        QCOMPARE(f.actions.signInPrompts, 1);
        QVERIFY(f.actions.notices.isEmpty());
        QCOMPARE(saleStatus(f), QStringLiteral("COMPLETED/synced"));
    }

    // Runs the void from the reports page itself: it loads the workspace, waits for a result and
    // the history void button, clicks it, and then checks the page's own state.
    void reportsPageVoidShowsTheNewStateWithoutANotAvailableNotice()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        f.server.script("POST", kVoidPath, FakeAnswer::json(200, R"({"status":"voided"})"));
        awaitTask(f.workspace->load());
        std::unique_ptr<QWidget> page(buildPage(7, *f.workspace, f.actions, &f.window));
        auto* reports = qobject_cast<ReportsPage*>(page.get());
        reports->resize(1366, 768);
        f.window.show();
        QTRY_VERIFY(reports->result());
        QTRY_VERIFY(reports->findChild<QAbstractButton*>(QStringLiteral("historyVoid")));
        reports->findChild<QAbstractButton*>(QStringLiteral("historyVoid"))->click();
        QTRY_COMPARE(f.actions.notices.size(), 1);
        QCOMPARE(f.actions.notices.first(),
                 QStringLiteral("Transaksi dibatalkan, stok dipulihkan, dan tercatat di audit"));
        // The workspace's history rows show VOIDED without a separate reload by the test.
        QCOMPARE(f.workspace->data().historyRows.first().sale.text(QStringLiteral("status")), QStringLiteral("VOIDED"));
        // The voided, synced sale offers no void any more and reads as voided.
        QTRY_VERIFY(!reports->findChild<QAbstractButton*>(QStringLiteral("historyVoid")));
        const QAbstractItemModel* model = reports->findChild<QTableView*>(QStringLiteral("historyTable"))->model();
        // The table is compared by its texts, and it can lag behind the data, hence the retrying
        // check.
        QTRY_VERIFY(firstRowTexts(*model).contains(QStringLiteral("Dibatalkan")));
    }

    // ---- return ----

    void returnRefusalsComeBeforeTheDialog_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sync");
        QTest::addColumn<QString>("notice");
        // The same state notice covers both an unsynced sale and a voided one.
        const QString state = QStringLiteral("Retur memerlukan transaksi yang sudah tersinkron dan aktif.");
        QTest::newRow("kasir") << "kasir"
                               << "COMPLETED"
                               << "synced"
                               << "Hanya Admin/Supervisor yang dapat memproses retur";
        QTest::newRow("not synced") << "admin"
                                    << "COMPLETED"
                                    << "pending" << state;
        QTest::newRow("voided") << "admin"
                                << "VOIDED"
                                << "synced" << state;
    }

    // Each refusal appears as the only notice, and the return dialog is never created.
    void returnRefusalsComeBeforeTheDialog()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(QString, sync);
        QFETCH(QString, notice);
        CorrectionsFixture f(role);
        f.addSale(kSale, status, sync);
        awaitTask(saleReturnDialog(f.context(), f.historyRow(kSale)));
        QCOMPARE(f.actions.notices, QStringList{notice});
        QVERIFY(!f.find<SellingDialog>(QStringLiteral("returnDialog")));
    }

    void dialogChecksQuantitiesAndReasonAndShowsTheRefund()
    {
        CorrectionsFixture f(QStringLiteral("admin"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        // Adds a second line of 1.5 units at 10000, so the dialog has two quantity rows and a
        // fractional limit.
        f.sql(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES (?, 'P-2', "
                             "1.5, 10000)"),
              {kSale});
        auto running = saleReturnDialog(f.context(), f.historyRow(kSale));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog")));
        QCOMPARE(f.find<SellingDialog>(QStringLiteral("returnDialog"))->windowTitle(),
                 QStringLiteral("Retur · SALE-000"));
        // Quantities on both lines are refused with the one-item error, and the refund reads "-"
        // because no single line is chosen.
        setQuantity(f, 0, QStringLiteral("1"));
        setQuantity(f, 1, QStringLiteral("1"));
        press(f, "returnDialog", "returnRecord");
        QCOMPARE(dialogLabel(f, "returnError"), QStringLiteral("Pilih satu barang dengan jumlah retur lebih dari 0."));
        QCOMPARE(dialogLabel(f, "returnRefund"), QStringLiteral("Dana dikembalikan: -"));

        setQuantity(f, 0, QStringLiteral("0"));
        // The comma is read as the decimal mark, so "1,6" is 1.6, which is above the 1.5 sold. The
        // limit in the error is printed with a dot.
        setQuantity(f, 1, QStringLiteral("1,6"));
        press(f, "returnDialog", "returnRecord");
        QCOMPARE(dialogLabel(f, "returnError"), QStringLiteral("Jumlah retur tidak boleh melebihi 1.5 pcs."));

        // 1.5 of 10000 with total 18000 over subtotal 20000.
        setQuantity(f, 1, QStringLiteral("1,5"));
        // 1.5 × 10000 = 15000, then 15000 × 18000 / 20000 = 13500, shown with a dot as the
        // thousands separator.
        QCOMPARE(dialogLabel(f, "returnRefund"), QStringLiteral("Dana dikembalikan: Rp13.500"));
        // A four-character reason is below the five-character minimum, so the dialog stays open.
        // Cancelling then sends nothing to the server.
        setReason(f, QStringLiteral("Rusk"));
        press(f, "returnDialog", "returnRecord");
        QCOMPARE(dialogLabel(f, "returnError"), QStringLiteral("Alasan retur minimal 5 karakter."));
        QVERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog"))->isVisible());
        press(f, "returnDialog", "returnCancel");
        awaitTask(std::move(running));
        QVERIFY(f.server.requests().isEmpty());
    }

    void returnDialogSpeaksEnglish()
    {
        CorrectionsFixture f(QStringLiteral("admin"));
        // The language changes before the dialog opens, so the title, refund label, first method
        // and error are built in English. cleanup sets it back afterwards.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        auto running = saleReturnDialog(f.context(), f.historyRow(kSale));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog")));
        auto* dialog = f.find<SellingDialog>(QStringLiteral("returnDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Return · SALE-000"));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("returnRefund"))->text().startsWith("Refund: "));
        QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("returnMethod"))->itemText(0), QStringLiteral("Cash"));
        press(f, "returnDialog", "returnRecord");
        QCOMPARE(dialogLabel(f, "returnError"), QStringLiteral("Choose one item with a return quantity above 0."));
        press(f, "returnDialog", "returnCancel");
        awaitTask(std::move(running));
    }

    void longSaleKeepsTheRefundAndTheButtonsInView()
    {
        CorrectionsFixture f(QStringLiteral("admin"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        // Fourteen more lines give the sale fifteen, which is enough to overflow the 768-pixel
        // dialog.
        for (int line = 2; line <= 15; ++line)
            f.sql(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES (?, ?, 1, "
                                 "10000)"),
                  {kSale, QStringLiteral("P-%1").arg(line)});
        auto running = saleReturnDialog(f.context(), f.historyRow(kSale));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog")));
        auto* dialog = f.find<SellingDialog>(QStringLiteral("returnDialog"));
        // Maps each widget's bottom edge into dialog coordinates, so it can be compared with the
        // dialog's height whatever widgets lie in between.
        const auto bottomOf = [dialog](const char* name) {
            auto* widget = dialog->findChild<QWidget*>(QLatin1String(name));
            return widget->mapTo(dialog, QPoint(0, widget->height())).y();
        };
        // The lines scroll; the refund and the buttons stay within the 768-pixel window.
        QTRY_VERIFY(dialog->findChild<QScrollArea*>(QStringLiteral("returnScroll"))->verticalScrollBar()->isVisible());
        QCOMPARE(dialog->height(), 768);
        QVERIFY(bottomOf("returnRefund") < dialog->height());
        QVERIFY(bottomOf("returnRecord") < dialog->height());
        press(f, "returnDialog", "returnCancel");
        awaitTask(std::move(running));
    }

    void saleWithoutSubtotalRefundsNothing()
    {
        CorrectionsFixture f(QStringLiteral("admin"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        // With a subtotal of 0 the proportional refund comes out as Rp0.
        f.sql(QStringLiteral("UPDATE sales_history SET subtotal = 0"));
        auto running = saleReturnDialog(f.context(), f.historyRow(kSale));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog")));
        setQuantity(f, 0, QStringLiteral("1"));
        QCOMPARE(dialogLabel(f, "returnRefund"), QStringLiteral("Dana dikembalikan: Rp0"));
        press(f, "returnDialog", "returnCancel");
        awaitTask(std::move(running));
    }

    // A successful return posts the refund amount and the cash method after authorization, records
    // one local return under the id it sent, and shows the notice asking to make sure the money
    // was handed back.
    void returnOnTheServerIsRecordedWithTheSameId()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        f.server.script("POST", kReturnsPath, FakeAnswer::json(200, R"({"status":"ok"})"));
        auto running = saleReturnDialog(f.context(), f.historyRow(kSale));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog")));
        setQuantity(f, 0, QStringLiteral("1"));
        setReason(f, QStringLiteral("Kemasan rusak"));
        press(f, "returnDialog", "returnRecord");
        awaitTask(std::move(running));
        const Json body = f.server.requestsTo(kReturnsPath).first().bodyJson();
        QCOMPARE(body["refundAmount"].get<qint64>(), 9000);
        QCOMPARE(body["refundMethod"].get<std::string>(), "TUNAI");
        QCOMPARE(f.actions.authorizations, QStringList{QStringLiteral("REFUND: Catat retur Kopi pada server pusat")});
        const QList<Row> returns = f.query(QStringLiteral("SELECT id, refund_amount FROM sales_returns"));
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.first().text(QStringLiteral("id")), fromStdString(body["id"].get<std::string>()));
        QCOMPARE(f.actions.notices.last(),
                 QStringLiteral("Retur dicatat. Pastikan dana telah dikembalikan kepada pelanggan."));
        SettingsStore settings(f.database);
        // After the server accepts the return, the kept submission for this sale is removed from
        // settings.
        QVERIFY(!awaitTask(settings.setting(SaleReturnSubmission::keptKey(kSale))));
    }

    void returnWhoseAnswerWasLostIsMatchedByTheReadBack()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        storeReturnAndLoseAnswer(f);
        auto running = saleReturnDialog(f.context(), f.historyRow(kSale));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog")));
        setQuantity(f, 0, QStringLiteral("1"));
        setReason(f, QStringLiteral("Kemasan rusak"));
        // The second refund method leads to the notice that the refund is waiting for the payment
        // provider.
        f.find<QComboBox>(QStringLiteral("returnMethod"))->setCurrentIndex(1);
        press(f, "returnDialog", "returnRecord");
        awaitTask(std::move(running));
        // The local return must carry the id from the POST, which shows the read-back result was
        // matched to the submission that was sent.
        const QString sentId =
            fromStdString(f.server.requestsTo(kReturnsPath).first().bodyJson()["id"].get<std::string>());
        QCOMPARE(f.query(QStringLiteral("SELECT id FROM sales_returns")).first().text(QStringLiteral("id")), sentId);
        QCOMPARE(f.actions.notices.last(),
                 QStringLiteral("Retur dicatat. Refund menunggu konfirmasi penyedia pembayaran."));
    }

    void keptReturnIsReadBackBeforeANewOne_data()
    {
        QTest::addColumn<int>("readBackStatus");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<bool>("dialogOpens");
        // If the server holds the kept return, it is recorded locally and no dialog opens. If the
        // server does not know it, nothing is recorded and the dialog opens as usual.
        QTest::newRow("held by the server") << 200 << 1 << false;
        QTest::newRow("unknown to the server") << 404 << 0 << true;
    }

    void keptReturnIsReadBackBeforeANewOne()
    {
        QFETCH(int, readBackStatus);
        QFETCH(int, recorded);
        QFETCH(bool, dialogOpens);
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        const SaleReturnSubmission kept{.id = QStringLiteral("RET-OLD"),
                                        .saleId = kSale,
                                        .productId = QStringLiteral("P-1"),
                                        .quantity = 1,
                                        .refundAmount = 9000,
                                        .refundMethod = QStringLiteral("TUNAI"),
                                        .reason = QStringLiteral("Kemasan rusak"),
                                        .occurredAt = QStringLiteral("2024-03-05T05:00:00.000Z")};
        SettingsStore settings(f.database);
        // The earlier submission is left in settings under the sale's key, the way a submission
        // whose outcome is unknown would be kept.
        awaitTask(settings.saveSetting(SaleReturnSubmission::keptKey(kSale), kept.keptText()));
        f.server.script("GET", kReturnsPath + QStringLiteral("/RET-OLD"),
                        FakeAnswer::json(readBackStatus,
                                         R"({"id":"RET-OLD","sale_id":"SALE-0001","product_id":"P-1","quantity":1.0,)"
                                         R"("refund_amount":9000,"refund_method":"TUNAI"})"));
        auto running = saleReturnDialog(f.context(), f.historyRow(kSale));
        if (dialogOpens) {
            QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog")));
            press(f, "returnDialog", "returnCancel");
        }
        awaitTask(std::move(running));
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) AS n FROM sales_returns WHERE id = 'RET-OLD'"))
                     .first()
                     .integer(QStringLiteral("n")),
                 recorded);
        // In both cases the kept submission is cleared, and no new POST is made to the returns
        // path.
        QVERIFY(!awaitTask(settings.setting(SaleReturnSubmission::keptKey(kSale))));
        QVERIFY(f.server.requestsTo(kReturnsPath).isEmpty());
    }

    void returnThisInstallationWouldRefuseIsNotSent()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        // Changing the sale's branch gets it refused with the branch notice after the dialog is
        // filled in, before any authorization or POST.
        f.sql(QStringLiteral("UPDATE sales_history SET branch_id = 'BRANCH-002'"));
        auto running = saleReturnDialog(f.context(), f.historyRow(kSale));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("returnDialog")));
        setQuantity(f, 0, QStringLiteral("1"));
        setReason(f, QStringLiteral("Kemasan rusak"));
        press(f, "returnDialog", "returnRecord");
        awaitTask(std::move(running));
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Retur hanya boleh diproses pada cabang transaksi")});
        QVERIFY(f.actions.authorizations.isEmpty());
        QVERIFY(f.server.requestsTo(kReturnsPath).isEmpty());
    }

    // ---- provider refunds ----

    void providerRefundNeedsAReferenceAndAToken_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("token");
        QTest::addColumn<int>("settleStatus");
        QTest::addColumn<QStringList>("notices");
        // A blank reference cancels the flow and a missing token stops it before settling; both
        // leave no notice. A 409 answer shows the HTTP status and the server's body in the failure
        // notice.
        QTest::newRow("blank reference") << "   " << true << 200 << QStringList{};
        QTest::newRow("no token") << "REF-9" << false << 200 << QStringList{};
        QTest::newRow("settled") << "REF-9" << true << 200
                                 << QStringList{QStringLiteral("Refund dikonfirmasi dan dicatat pada buku besar.")};
        QTest::newRow("refused") << "REF-9" << true << 409
                                 << QStringList{QStringLiteral("Konfirmasi refund gagal: Server menolak permintaan "
                                                               "(HTTP 409): sudah")};
    }

    void providerRefundNeedsAReferenceAndAToken()
    {
        QFETCH(QString, reference);
        QFETCH(bool, token);
        QFETCH(int, settleStatus);
        QFETCH(QStringList, notices);
        CorrectionsFixture f(QStringLiteral("admin"));
        if (!token)
            f.actions.token.reset();
        const QString settle = QStringLiteral("/api/v1/sync/sales/returns/RET-1/settle");
        f.server.script("GET", kReturnsPath + QStringLiteral("/pending"),
                        FakeAnswer::json(200, R"([{"id":"RET-1","refund_method":"QRIS","refund_amount":9000}])"));
        f.server.script("POST", settle,
                        settleStatus == 200 ? FakeAnswer::json(200, "{}") : FakeAnswer::reply(settleStatus, "sudah"));
        auto running = pendingProviderRefundsDialog(f.context());
        QTRY_VERIFY(f.find<QListWidget>(QStringLiteral("pendingRefundsList")));
        auto* list = f.find<QListWidget>(QStringLiteral("pendingRefundsList"));
        // Each pending refund is listed as its method and amount, followed by the return id on the
        // next line.
        QCOMPARE(list->item(0)->text(), QStringLiteral("QRIS · Rp9.000\nRetur RET-1"));
        // Emitting the signal directly takes the same path as a click on the first item.
        Q_EMIT list->itemClicked(list->item(0));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("refundReferenceDialog")));
        QTest::keyClicks(f.find<FormField>(QStringLiteral("refundReference"))->findChild<QLineEdit*>(), reference);
        auto* proceed = f.find<QPushButton>(QStringLiteral("refundReferenceContinue"));
        // A blank reference leaves nothing to continue with: the dialog waits for one or a cancel.
        QCOMPARE(proceed->isEnabled(), !reference.trimmed().isEmpty());
        // Presses Continue when the reference allows it, and Cancel otherwise.
        press(f, "refundReferenceDialog", proceed->isEnabled() ? "refundReferenceContinue" : "refundReferenceCancel");
        awaitTask(std::move(running));
        QCOMPARE(f.actions.notices, notices);
        // The settle endpoint is called only in the rows that expect a notice.
        QCOMPARE(f.server.requestsTo(settle).size(), notices.isEmpty() ? 0 : 1);
    }
};

TESSALY_TEST(SaleCorrectionsTest)

}  // namespace tessaly

#include "sale_corrections_test.moc"
