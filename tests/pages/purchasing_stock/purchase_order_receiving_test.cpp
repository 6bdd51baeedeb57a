/*
 * Tests receiving goods against order PO-9: the dialog's presets, the request body, variance
 * approval, input refusals, and how each server answer settles or keeps the locally stored
 * receipt. ReceiptFixture adds a role to the desk fixture and scripts the order's items answer at
 * construction. receive() starts the action for a SENT order, and openReceipt() also waits for the
 * dialog. Tests type into FormFields and press receive. They then read POST bodies from the fake
 * server and pending receipts from waitingReceipts(), whose "|"-separated entries hold the request
 * id second and the body from the third section on.
 */
#include "pages/purchasing_stock/purchase_order_receiving.h"
#include "pages/purchasing_stock/purchase_order_receipt_rules.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/purchase_draft_store.h"
#include "purchase_order_desk_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <nlohmann/json.hpp>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kReceivedOrderId = QStringLiteral("PO-9");
// Two open lines: 10 of P1 with 7 already received, and 2.5 of P2 with 0.5 received, leaving 3 and
// 2 to receive.
const QByteArray kTwoItems = R"([
  {"product_id":"P1","product_name":"Kopi Bubuk","quantity":10,"received_quantity":7,"unit_cost":1000},
  {"product_id":"P2","product_name":"Gula Pasir","quantity":2.5,"received_quantity":0.5,"unit_cost":2500}
])";

QString receivePath()
{
    return deskOrderPath(kReceivedOrderId, QStringLiteral("receive"));
}

// Role defaults to admin; the items answer is scripted before any receive, and a test may script
// it again.
struct ReceiptFixture : DeskFixture {
    explicit ReceiptFixture(const QString& role = QStringLiteral("admin"), const QByteArray& items = kTwoItems)
        : DeskFixture(role)
    {
        server.script("GET", deskOrderPath(kReceivedOrderId, QStringLiteral("items")), FakeAnswer::json(200, items));
    }

    void receive()
    {
        runAction(QStringLiteral("receive"), receivePurchaseOrder(context(), Json{{"id", "PO-9"}, {"status", "SENT"}}));
    }
    // Starts receiving and waits for the dialog.
    QDialog* openReceipt()
    {
        receive();
        // The check runs inside a void lambda because this method returns a pointer; the dialog is
        // then looked up again for the result.
        [&] { EVENTUALLY_VERIFY(dialog(QStringLiteral("purchaseReceiptDialog"))); }();
        return dialog(QStringLiteral("purchaseReceiptDialog"));
    }
    QDialog* receipt() const { return dialog(QStringLiteral("purchaseReceiptDialog")); }
    QList<QFrame*> cards() const { return receipt()->findChildren<QFrame*>(QStringLiteral("receiptLine")); }
    // Matches a card by its line property, the item's position in the items answer; null when no
    // card matches or the field is absent.
    FormField* lineField(int line, const QString& name) const
    {
        for (QFrame* card : cards()) {
            if (card->property("line").toInt() == line)
                return card->findChild<FormField*>(name);
        }
        return nullptr;
    }
    FormField* field(const QString& name) const { return receipt()->findChild<FormField*>(name); }
    // Sets the text directly, with no key events.
    void type(FormField* into, const QString& text) { into->setText(text); }
    void pressReceive() { pressIn(QStringLiteral("purchaseReceiptDialog"), QStringLiteral("receiveGoods")); }
    QList<FakeRequest> receipts() const { return server.requestsTo(receivePath()); }
};

}  // namespace

class PurchaseOrderReceivingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each line presets its open quantity and invoice price: 10 − 4 = 6 at 1250.5 rounded to 1251.
    // The 2.5 line with nothing received shows a decimal comma and price 0, since "x" is no cost.
    // A fully received line gives 0 at 900, and its numeric product_id still yields a card. Paid
    // starts at 0 and no expiry date is set.
    void theDialogPresetsWhatIsStillOpen()
    {
        ReceiptFixture f(QStringLiteral("admin"), R"([
          {"product_id":"P1","product_name":"Kopi Bubuk","quantity":10,"received_quantity":4,"unit_cost":1250.5},
          {"product_id":"P2","product_name":"Gula Pasir","quantity":2.5,"unit_cost":"x"},
          {"product_id":7,"product_name":"Teh","quantity":3,"received_quantity":3,"unit_cost":900}
        ])");
        QDialog* receipt = f.openReceipt();
        QCOMPARE(receipt->windowTitle(), QStringLiteral("Penerimaan PO-9"));
        QCOMPARE(f.cards().size(), 3);
        QStringList presets;
        for (int line = 0; line < 3; ++line)
            presets.append(f.lineField(line, QStringLiteral("receivedQuantity"))->text() + QLatin1Char('@') +
                           f.lineField(line, QStringLiteral("invoicePrice"))->text());
        QCOMPARE(presets, QStringList({QStringLiteral("6@1251"), QStringLiteral("2,5@0"), QStringLiteral("0@900")}));
        QCOMPARE(f.cards().first()->findChild<QLabel*>(QStringLiteral("receivedHint"))->text(),
                 QStringLiteral("Dipesan 10 · sebelumnya 4"));
        QCOMPARE(f.field(QStringLiteral("receiptPaid"))->text(), QStringLiteral("0"));
        QCOMPARE(receipt->findChild<QPushButton*>(QStringLiteral("receiptDueDate"))->text(),
                 QStringLiteral("Jatuh tempo 2023-12-15"));
        QCOMPARE(f.cards().first()->findChild<QPushButton*>(QStringLiteral("expiryDate"))->text(),
                 QStringLiteral("Tidak ditentukan"));
    }

    void aReceiptIsStoredThenSentInTheServersKeyOrder()
    {
        // A cashier: the unchanged fractional cost must not count as an invoice variance.
        ReceiptFixture f(QStringLiteral("kasir"), R"([
          {"product_id":"P1","product_name":"Kopi Bubuk","quantity":10,"received_quantity":7,"unit_cost":1000.4},
          {"product_id":"P2","product_name":"Gula Pasir","quantity":2.5,"received_quantity":0.5,"unit_cost":2500.5}
        ])");
        // The stalled POST keeps the request open, so the stored receipt can be inspected before
        // any answer.
        f.server.script("POST", receivePath(), FakeAnswer::stall());
        f.openReceipt();
        f.type(f.lineField(1, QStringLiteral("receivedQuantity")), QStringLiteral("1,5"));
        f.type(f.lineField(1, QStringLiteral("batchNumber")), QStringLiteral("  B-12 "));
        // "1.000" reads as 1000 because a point groups thousands in rupiah amounts; the batch and
        // invoice texts are trimmed.
        f.type(f.field(QStringLiteral("receiptPaid")), QStringLiteral("1.000"));
        f.type(f.field(QStringLiteral("receiptSupplierInvoice")), QStringLiteral(" INV-1 "));
        f.type(f.field(QStringLiteral("receiptNote")), QStringLiteral("lengkap"));
        f.pressReceive();
        EVENTUALLY_COMPARE(f.receipts().size(), 1);
        // Stored before the request left.
        const QStringList waiting = f.waitingReceipts();
        QCOMPARE(waiting.size(), 1);
        // Section 1 is the request id, a UUID. section(…, 2) with no end takes everything after
        // the second separator, so the body stays whole.
        const QString requestId = waiting.first().section(QLatin1Char('|'), 1, 1);
        QVERIFY(!QUuid::fromString(requestId).isNull());
        // P1 keeps its preset 3 at 1000.4 rounded to 1000, and P2 takes the typed 1.5 at 2501.
        // invoiceAmount is 3 × 1000 + 1.5 × 2501 = 6751.5, rounded to 6752. It matches the PO
        // value, so approveVariance stays false.
        const QString expected =
            QStringLiteral(R"({"items":[{"productId":"P1","quantity":3.0,"unitCost":1000,"batchNumber":"",)"
                           R"("expiresAt":null},{"productId":"P2","quantity":1.5,"unitCost":2501,"batchNumber":"B-12",)"
                           R"("expiresAt":null}],"paid":1000,"invoiceAmount":6752,"dueDate":"2023-12-15",)"
                           R"("supplierInvoice":"INV-1","note":"lengkap","approveVariance":false,"requestId":"%1"})")
                .arg(requestId);
        QCOMPARE(toJsonText(f.receipts().first().bodyJson()), expected);
        // The stored and sent bodies are the same text, which lets an uncertain receipt be resent
        // unchanged.
        QCOMPARE(waiting.first().section(QLatin1Char('|'), 2), expected);
        QVERIFY(f.shell->notices.isEmpty());
    }

    // One product on two order lines is not merged: each keeps its own cost. 3 × 1000 + 2 × 2500 =
    // 8000 matches the PO, so there is no variance.
    void twoLinesOfOneProductAreTwoRequestLines()
    {
        ReceiptFixture f(QStringLiteral("kasir"), R"([
          {"product_id":"P1","product_name":"Kopi Bubuk","quantity":3,"unit_cost":1000},
          {"product_id":"P1","product_name":"Kopi Bubuk","quantity":2,"unit_cost":2500}
        ])");
        f.server.script("POST", receivePath(), FakeAnswer::json(201, "{}"));
        f.openReceipt();
        f.pressReceive();
        EVENTUALLY_COMPARE(f.receipts().size(), 1);
        const Json body = f.receipts().first().bodyJson();
        QCOMPARE(body["items"].size(), size_t(2));
        QCOMPARE(body["items"][1]["unitCost"].get<qint64>(), qint64(2500));
        QCOMPARE(body["invoiceAmount"].get<qint64>(), qint64(8000));
        QCOMPARE(body["approveVariance"].get<bool>(), false);
    }

    // An invoice total of 8.500 against a PO value of 8000 is a variance. A cashier is refused
    // with a notice and asked nothing. A supervisor is asked, with cancel as the default, and only
    // confirming sends invoiceAmount 8500 with approveVariance true.
    void aVarianceNeedsAnApprover_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("cashier") << QStringLiteral("kasir") << QString() << false;
        QTest::newRow("supervisor checks again")
            << QStringLiteral("supervisor") << QStringLiteral("receiptVarianceCancel") << false;
        QTest::newRow("supervisor approves")
            << QStringLiteral("supervisor") << QStringLiteral("receiptVarianceConfirm") << true;
    }

    void aVarianceNeedsAnApprover()
    {
        QFETCH(QString, role);
        QFETCH(QString, answer);
        QFETCH(bool, sent);
        ReceiptFixture f(role, R"([
          {"product_id":"P1","product_name":"Kopi Bubuk","quantity":3,"unit_cost":1000},
          {"product_id":"P2","product_name":"Gula Pasir","quantity":2,"unit_cost":2500}
        ])");
        f.server.script("POST", receivePath(), FakeAnswer::json(201, "{}"));
        f.openReceipt();
        f.type(f.field(QStringLiteral("receiptInvoiceTotal")), QStringLiteral("8.500"));
        f.pressReceive();
        if (answer.isEmpty()) {
            EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral(
                                                     "Selisih faktur memerlukan persetujuan Supervisor, Admin, atau "
                                                     "Pemilik")});
        } else {
            EVENTUALLY_VERIFY(f.dialog(QStringLiteral("receiptVariance")));
            QDialog* question = f.dialog(QStringLiteral("receiptVariance"));
            QCOMPARE(question->windowTitle(), QStringLiteral("Persetujuan Selisih"));
            QVERIFY(question->findChild<QPushButton*>(QStringLiteral("receiptVarianceCancel"))->isDefault());
            QStringList texts;
            for (QLabel* label : question->findChildren<QLabel*>())
                texts.append(label->text());
            QVERIFY(texts.contains(QStringLiteral(
                "Nilai menurut PO Rp8.000, sedangkan faktur Rp8.500. Lanjutkan dengan persetujuan supervisor?")));
            f.pressIn(QStringLiteral("receiptVariance"), answer);
            EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("receiptVariance")));
        }
        if (sent) {
            EVENTUALLY_COMPARE(f.receipts().size(), 1);
            const Json body = f.receipts().first().bodyJson();
            QCOMPARE(body["invoiceAmount"].get<qint64>(), qint64(8500));
            QCOMPARE(body["approveVariance"].get<bool>(), true);
        } else {
            // One event pass lets any pending send start before checking that no request left and
            // no receipt was stored.
            QCoreApplication::processEvents();
            QCOMPARE(f.receipts().size(), 0);
            QCOMPARE(f.waitingReceipts(), QStringList());
        }
    }

    // Rupiah fields take whole amounts with a point only as a thousands separator, so 1.5, 1,00
    // and 8.5 are refused, each notice naming its field. A quantity of 1000000000000 pushes the
    // total past the recordable range.
    void typedAmountsThatAreNoRupiahKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("notice");
        const QString wholeRupiah = QStringLiteral(" harus berupa nominal rupiah utuh, misalnya 150000 atau 150.000");
        QTest::newRow("price") << QStringLiteral("invoicePrice") << QStringLiteral("1.5")
                               << QStringLiteral("Harga faktur Kopi Bubuk") + wholeRupiah;
        QTest::newRow("paid") << QStringLiteral("receiptPaid") << QStringLiteral("1,00")
                              << QStringLiteral("Dibayar saat penerimaan") + wholeRupiah;
        QTest::newRow("invoice total") << QStringLiteral("receiptInvoiceTotal") << QStringLiteral("8.5")
                                       << QStringLiteral("Total faktur pemasok") + wholeRupiah;
        QTest::newRow("overflow") << QStringLiteral("receivedQuantity") << QStringLiteral("1000000000000")
                                  << QStringLiteral("Nilai transaksi melebihi batas yang dapat dicatat");
    }

    void typedAmountsThatAreNoRupiahKeepTheDialogOpen()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, notice);
        ReceiptFixture f;
        f.openReceipt();
        // Line fields are taken from the first card; dialog-level fields come from the dialog
        // itself.
        FormField* typed = f.lineField(0, field) ? f.lineField(0, field) : f.field(field);
        f.type(typed, text);
        f.pressReceive();
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{notice});
        QVERIFY(f.receipt());
        // The dialog stays open, keeps the typed text, and sends nothing.
        QCOMPARE(typed->text(), text);
        QCOMPARE(f.receipts().size(), 0);
    }

    void nothingReceivedIsRefusedAfterTheDialog()
    {
        ReceiptFixture f;
        f.openReceipt();
        // "abc" and "-1" leave no usable quantity; this is refused only after the dialog closes,
        // and nothing is stored.
        f.type(f.lineField(0, QStringLiteral("receivedQuantity")), QStringLiteral("abc"));
        f.type(f.lineField(1, QStringLiteral("receivedQuantity")), QStringLiteral("-1"));
        f.pressReceive();
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Masukkan setidaknya satu jumlah penerimaan")});
        QVERIFY(!f.receipt());
        QCOMPARE(f.waitingReceipts(), QStringList());
    }

    // A 201 settles the receipt. 400, 403, 409 and 422 are final refusals that drop it. 404, 428
    // and 500 leave the outcome open, so the stored receipt is kept for a resend.
    void theServersAnswerSettlesOrKeepsTheReceipt_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("noticeStart");
        QTest::addColumn<bool>("kept");
        QTest::newRow("accepted") << 201 << QStringLiteral("Penerimaan PO tersimpan; stok dan utang diperbarui")
                                  << false;
        for (int refused : {400, 403, 409, 422})
            QTest::newRow(qPrintable(QString::number(refused)))
                << refused << QStringLiteral("Penerimaan PO ditolak server: ") << false;
        for (int uncertain : {404, 428, 500})
            QTest::newRow(qPrintable(QString::number(uncertain)))
                << uncertain
                << QStringLiteral(
                       "Status penerimaan PO belum pasti. Buka kembali PO ini untuk mengirim ulang "
                       "permintaan yang sama: ")
                << true;
    }

    void theServersAnswerSettlesOrKeepsTheReceipt()
    {
        QFETCH(int, status);
        QFETCH(QString, noticeStart);
        QFETCH(bool, kept);
        ReceiptFixture f;
        f.server.script("POST", receivePath(), FakeAnswer::json(status, R"({"error":"x"})"));
        f.openReceipt();
        f.pressReceive();
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY2(f.shell->notices.first().startsWith(noticeStart), qPrintable(f.shell->notices.first()));
        QCOMPARE(f.waitingReceipts().size(), kept ? 1 : 0);
        // Only an accepted receipt reloads the shell.
        QCOMPARE(f.shell->reloads, status == 201 ? 1 : 0);
    }

    // The first POST stalls and times out after sixteen fake seconds, leaving the receipt
    // uncertain and stored. Receiving again skips the dialog and resends the stored body byte for
    // byte; the 201 answer then clears the stored receipt.
    void anUncertainReceiptIsResentUnchangedWithoutTheDialog()
    {
        ReceiptFixture f;
        f.server.script("POST", receivePath(), {FakeAnswer::stall(), FakeAnswer::json(201, "{}")});
        f.openReceipt();
        f.pressReceive();
        EVENTUALLY_COMPARE(f.receipts().size(), 1);
        f.clock.advance(16s);
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().startsWith(QLatin1String("Status penerimaan PO belum pasti.")));
        const QStringList waiting = f.waitingReceipts();
        QCOMPARE(waiting.size(), 1);

        f.receive();
        EVENTUALLY_COMPARE(f.receipts().size(), 2);
        QVERIFY(!f.receipt());
        QCOMPARE(f.receipts().at(1).body, f.receipts().at(0).body);
        QCOMPARE(toJsonText(f.receipts().at(1).bodyJson()), waiting.first().section(QLatin1Char('|'), 2));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        QCOMPARE(f.shell->notices.last(), QStringLiteral("Penerimaan PO tersimpan; stok dan utang diperbarui"));
        QCOMPARE(f.waitingReceipts(), QStringList());
    }

    void aFailedItemsReadOrStoreSendsNothing()
    {
        ReceiptFixture f;
        // A refused items read ends receiving with a notice before any dialog opens.
        f.server.script("GET", deskOrderPath(kReceivedOrderId, QStringLiteral("items")), FakeAnswer::json(403, "{}"));
        f.receive();
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(!f.receipt());

        f.server.script("GET", deskOrderPath(kReceivedOrderId, QStringLiteral("items")),
                        FakeAnswer::json(200, kTwoItems));
        f.openReceipt();
        // A receipt of another request stored meanwhile for the same order: the insert is refused.
        awaitTask(PurchaseDraftStore(f.database)
                      .savePendingPurchaseReceipt(kReceivedOrderId, QStringLiteral("other"), Json::object()));
        f.pressReceive();
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        QVERIFY(f.shell->notices.last().startsWith(QLatin1String("Penerimaan PO belum tersimpan dan tidak dikirim: ")));
        QCOMPARE(f.receipts().size(), 0);
    }

    // Quantities accept a decimal comma or point and ignore surrounding spaces; text and
    // non-finite values such as inf read as 0.
    void quantitiesAreTypedWithACommaOrAPoint_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("read");
        QTest::newRow("comma") << QStringLiteral("1,5") << 1.5;
        QTest::newRow("point") << QStringLiteral("1.5") << 1.5;
        QTest::newRow("blank around") << QStringLiteral(" 2 ") << 2.0;
        QTest::newRow("text") << QStringLiteral("dua") << 0.0;
        QTest::newRow("not finite") << QStringLiteral("inf") << 0.0;
    }

    void quantitiesAreTypedWithACommaOrAPoint()
    {
        QFETCH(QString, typed);
        QFETCH(double, read);
        QCOMPARE(typedReceivedQuantity(typed), read);
    }

    // A StateError reading "(HTTP 409)" or "(HTTP 422)" is final, but "(HTTP 4090)" and "(HTTP
    // 401)" are not. A NetworkError is not final even when its text mentions 409.
    void onlyHttp400403409And422AreFinal()
    {
        const auto refused = [](const QString& text) { return isFinalPurchaseOrderRefusal(StateError(text)); };
        QVERIFY(refused(QStringLiteral("Server menolak permintaan (HTTP 409): {}")));
        QVERIFY(refused(QStringLiteral("Server menolak permintaan (HTTP 422): {}")));
        QVERIFY(!refused(QStringLiteral("Server menolak permintaan (HTTP 4090): {}")));
        QVERIFY(!refused(QStringLiteral("Server menolak permintaan (HTTP 401): {}")));
        QVERIFY(!isFinalPurchaseOrderRefusal(NetworkError(QStringLiteral("HTTP 409 timeout"))));
    }
};

TESSALY_TEST(PurchaseOrderReceivingTest)

#include "purchase_order_receiving_test.moc"
