/*
 * Checks how a purchase order is vetted, turned into a request body, stored as a local draft and
 * sent, using a fake server and a fixture database. purchaseOrderRefusal, purchaseOrderPayload and
 * isPurchaseOrderRefusal are tested as plain functions. savePurchaseOrder is driven through
 * OrderFixture, which awaits the save and then inspects the drafts table, the shell's notices and
 * the requests the fake server received. The draft is written before any POST, and its status then
 * reads SENT or stays PENDING depending on the server's answer. The last test drives the same path
 * through the purchase dialog's widgets.
 */
#include "pages/purchasing_stock/purchase_order_creation.h"

#include "core/async.h"
#include "pages/purchasing_stock/purchase_dialog.h"
#include "purchasing_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <nlohmann/json.hpp>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// The fake server's scripts and the request counts in these tests are keyed on this path.
const QString kOrderPath = QStringLiteral("/api/v1/purchasing/purchase-orders");
// The id of an order saved at the fixture's clock.
const QString kOrderId = QStringLiteral("PO-1700000000000");

// Only the id and a name built from it are set; every other product field keeps its default.
Product productOf(const QString& id)
{
    Product product;
    product.id = id;
    product.name = QStringLiteral("Barang ") + id;
    return product;
}

// An order to SUP-1 of the lines (product id, quantity, unit cost) with nothing else typed.
PurchaseOrderEntries orderOf(const QList<std::tuple<QString, double, qint64>>& lines)
{
    // Every order goes to supplier SUP-1, and each tuple becomes one PurchaseDraft line in the
    // order given.
    PurchaseOrderEntries entries;
    entries.supplier.id = QStringLiteral("SUP-1");
    for (const auto& [id, quantity, cost] : lines)
        entries.lines.append(PurchaseDraft{productOf(id), quantity, cost});
    // All four money fields start as "0", so a test only needs to change the one it checks.
    entries.discount = entries.tax = entries.shipping = entries.otherCost = QStringLiteral("0");
    entries.paymentTerms = QStringLiteral("30 hari");
    // Both times carry an hour, but the payload keeps only the date part, as expectedAt and
    // dueDate show.
    entries.expectedArrival = QDateTime(QDate(2026, 3, 12), QTime(9, 0));
    entries.dueDate = QDateTime(QDate(2026, 4, 4), QTime(9, 0));
    // The four rows follow the payload's order: prepared, reviewed, approved and supplier signer.
    // The padded first name shows that names are trimmed when the payload is built.
    entries.signatories = {{QStringLiteral(" Ayu "), QStringLiteral("Pembelian")},
                           {QString(), QStringLiteral("Supervisor")},
                           {QString(), QStringLiteral("Pemilik / Pejabat Berwenang")},
                           {QString(), QStringLiteral("PIC Pemasok")}};
    return entries;
}

// Passes "admin" to PurchasingFixture. Passing false for onServer starts without a server session,
// which the waiting-draft test relies on.
struct OrderFixture : PurchasingFixture {
    explicit OrderFixture(bool onServer = true) : PurchasingFixture(QStringLiteral("admin"), onServer) {}

    // Builds a fresh SellingContext on each call, always pointing at the fixture's own workspace,
    // shell and window.
    SellingContext context() { return SellingContext{workspace.get(), shell.get(), &window}; }
    // Awaits the whole save task. Its boolean tells whether the draft was written, not whether it
    // was sent; the send can end later, which is why tests wait on notices with EVENTUALLY.
    bool save(PurchaseOrderEntries entries) { return awaitTask(savePurchaseOrder(context(), std::move(entries))); }
    QString storedPayload()
    {
        // Reads the payload column of the first draft row. The tests that call it have stored
        // exactly one draft.
        return rows(QStringLiteral("SELECT payload FROM local_purchase_order_drafts"))
            .first()
            .text(QStringLiteral("payload"));
    }
    // Counts every request the fake server recorded on the order path.
    qsizetype posts() { return server.requestsTo(kOrderPath).size(); }
};

}  // namespace

class PurchaseOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesWhatCannotBeOrdered_data()
    {
        // A refusal names every bad field at once, in form order, so one row can check two fields.
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("shipping");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("refusal");
        // The lines are worth Rp100.000.
        QTest::newRow("shipping and limit") << "0"
                                            << "0"
                                            << "1,5"
                                            << "x"
                                            << "Perbaiki nominal PO: Ongkir, Batas persetujuan.";
        // Letters are refused, and so is "1.5". Neither a point nor a comma may mark a fraction,
        // as the "1,5" shipping above also shows.
        QTest::newRow("discount and tax") << "abc"
                                          << "1.5"
                                          << "0"
                                          << ""
                                          << "Perbaiki nominal PO: Diskon, PPN.";
        // A grouped amount one above ten trillion is refused as not a rupiah amount rather than
        // being read.
        QTest::newRow("beyond a rupiah amount") << "0"
                                                << "10.000.000.000.001"
                                                << "0"
                                                << ""
                                                << "Perbaiki nominal PO: PPN.";
        // 100000 − 150000 is negative. A negative total gets its own message instead of the list
        // of bad fields.
        QTest::newRow("negative") << "150.000"
                                  << "0"
                                  << "0"
                                  << ""
                                  << "Total PO tidak boleh negatif. Periksa nilai diskon.";
        // Shipping of 1 makes 100001, one over the limit. The message prints both sums with dot
        // grouping.
        QTest::newRow("above the limit")
            << "0"
            << "0"
            << "1"
            << "100.000"
            << "Nilai PO Rp100.001 melebihi batas persetujuan Rp100.000. Kosongkan batas jika tidak berlaku.";
        // A limit of 0 is still a limit, so any positive total exceeds it, unlike an empty limit.
        QTest::newRow("limit 0") << "0"
                                 << "0"
                                 << "0"
                                 << "0"
                                 << "Nilai PO Rp100.000 melebihi batas persetujuan Rp0. Kosongkan batas jika tidak "
                                    "berlaku.";
        // A total equal to the limit passes, so only a total above it is refused. An empty refusal
        // text means the order is accepted.
        QTest::newRow("at the limit") << "0"
                                      << "0"
                                      << "0"
                                      << "100.000"
                                      << "";
        // Empty or blank text counts as no discount, tax or shipping and as no limit, so nothing
        // is refused.
        QTest::newRow("no limit") << ""
                                  << " "
                                  << ""
                                  << "  "
                                  << "";
    }

    void refusesWhatCannotBeOrdered()
    {
        QFETCH(QString, discount);
        QFETCH(QString, tax);
        QFETCH(QString, shipping);
        QFETCH(QString, limit);
        QFETCH(QString, refusal);
        PurchaseOrderEntries entries = orderOf({{QStringLiteral("P1"), 2, 50000}});
        entries.discount = discount;
        entries.tax = tax;
        entries.shipping = shipping;
        entries.approvalLimit = limit;
        // purchaseOrderRefusal yields nothing for an order that may be saved. value_or turns that
        // into the empty text the accepted rows expect.
        QCOMPARE(purchaseOrderRefusal(entries).value_or(QString()), refusal);
    }

    void thePayloadKeepsItsKeysInOrder()
    {
        PurchaseOrderEntries entries = orderOf({{QStringLiteral("P1"), 2, 1250}, {QStringLiteral("P2"), 0.5, 10}});
        // Tax groups its thousands with a point and the limit with commas; both parse to whole
        // rupiah, 1000 and 1000000.
        entries.tax = QStringLiteral("1.000");
        entries.approvalLimit = QStringLiteral("1,000,000");
        entries.terms = QStringLiteral(" Barang asli ");
        entries.note = QStringLiteral(" kirim pagi ");
        entries.showSignatoryNames = false;
        // The branch and the time passed here end up in the body: this time gives the id kOrderId,
        // and branchId is taken from the argument.
        const Json payload = purchaseOrderPayload(entries, QStringLiteral("BRANCH-001"),
                                                  parseIso(QStringLiteral("2023-11-14T22:13:20Z")));
        // The body is compared as text, so key order, trimming of terms, note and names, and
        // number types are all fixed. Quantities print as doubles (2 becomes 2.0), while money
        // prints as integers.
        QCOMPARE(
            toJsonText(payload),
            QStringLiteral(
                R"({"id":"PO-1700000000000","supplierId":"SUP-1","branchId":"BRANCH-001","expectedAt":"2026-03-12",)"
                R"("dueDate":"2026-04-04","paymentTerms":"30 hari","terms":"Barang asli","discount":0,"tax":1000,)"
                R"("shippingCost":0,"otherCost":0,"preparedName":"Ayu","preparedTitle":"Pembelian",)"
                R"("reviewedName":"","reviewedTitle":"Supervisor","approvedName":"",)"
                R"("approvedTitle":"Pemilik / Pejabat Berwenang","supplierSignerName":"",)"
                R"("supplierSignerTitle":"PIC Pemasok","approvalLimit":1000000,"showSignatoryNames":false,)"
                R"("note":"kirim pagi","items":[{"productId":"P1","quantity":2.0,"unitCost":1250},)"
                R"({"productId":"P2","quantity":0.5,"unitCost":10}]})"));
        // With the limit cleared, the key is still present but null. An empty branch does not stop
        // the payload from being built.
        entries.approvalLimit.clear();
        QVERIFY(purchaseOrderPayload(entries, QString(), parseIso(QStringLiteral("2023-11-14T22:13:20Z")))
                    .at("approvalLimit")
                    .is_null());
    }

    void tellsARefusalFromAWait_data()
    {
        QTest::addColumn<QString>("failure");
        // True marks a failure the server refused for good: HTTP 422, HTTP 409 and the
        // signing-limit message. False marks one that may pass later: 401, 408, 429, 503, a
        // time-out or a missing session.
        QTest::addColumn<bool>("refusal");
        QTest::newRow("limit") << "Bad state: Nilai PO melebihi batas kewenangan penandatangan." << true;
        QTest::newRow("422") << "Bad state: Server menolak permintaan (HTTP 422): {}" << true;
        QTest::newRow("409") << "Bad state: Server menolak permintaan (HTTP 409): {}" << true;
        QTest::newRow("401") << "Bad state: Server menolak permintaan (HTTP 401): {}" << false;
        QTest::newRow("408") << "Bad state: Server menolak permintaan (HTTP 408): {}" << false;
        QTest::newRow("429") << "Bad state: Server menolak permintaan (HTTP 429): {}" << false;
        QTest::newRow("503") << "Bad state: Server menolak permintaan (HTTP 503): {}" << false;
        QTest::newRow("time-out") << "Permintaan ke server timeout" << false;
        QTest::newRow("no session") << "Bad state: Masuk saat online untuk membuka data pusat" << false;
    }

    void tellsARefusalFromAWait()
    {
        QFETCH(QString, failure);
        QFETCH(bool, refusal);
        // Only the failure text is passed in, so the decision rests on the message and the HTTP
        // code inside it.
        QCOMPARE(isPurchaseOrderRefusal(failure), refusal);
    }

    void aSentOrderIsStoredFirstThenMarkedSent()
    {
        OrderFixture f;
        f.server.script("POST", kOrderPath, FakeAnswer::json(201, R"({"id":"PO-1700000000000"})"));
        PurchaseOrderEntries entries = orderOf({{QStringLiteral("P1"), 4, 250000}});
        // 4 × 250000 is exactly 1000000, which equals the limit, so the order is accepted and
        // sent.
        entries.approvalLimit = QStringLiteral("1.000.000");
        QVERIFY(f.save(entries));
        // A single draft row exists as soon as save returns, whatever the send later does.
        QCOMPARE(f.draftStatuses().size(), 1);
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Draft PO tersimpan; stok belum berubah")});
        QCOMPARE(f.draftStatuses(), QStringList{kOrderId + QStringLiteral(":SENT")});
        const FakeRequest sent = f.server.requestsTo(kOrderPath).first();
        // The body sent equals the stored payload text, so the server gets what was written
        // locally.
        QCOMPARE(toJsonText(sent.bodyJson()), f.storedPayload());
        QCOMPARE(sent.bodyJson().at("approvalLimit").get<qint64>(), 1000000);
        // Neither a reload nor an audit entry.
        QCOMPARE(f.shell->reloads, 0);
        // Counting the audit_log rows confirms the send writes no audit entry.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), 0);
    }

    void withoutASessionTheDraftWaitsWhole()
    {
        // Without a session the send cannot be made, so the draft must wait in full.
        OrderFixture f(false);
        QVERIFY(f.save(orderOf({{QStringLiteral("P1"), 1, 5000}})));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Draft PO tersimpan lokal; menunggu koneksi. "
                                                                        "Masuk saat online untuk membuka data pusat")});
        QCOMPARE(f.draftStatuses(), QStringList{kOrderId + QStringLiteral(":PENDING")});
        const Json stored = parseJson(f.storedPayload());
        // 23 keys is the full set shown in thePayloadKeepsItsKeysInOrder, so the waiting draft
        // keeps every field.
        QCOMPARE(stored.size(), 23u);
        QCOMPARE(stored.at("items").size(), 1u);
        // No purchase row is written, matching the notice that stock has not changed.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM purchases")), 0);
    }

    void theSendsOwnLimitCheckCountsUnroundedLines()
    {
        OrderFixture f;
        // 0.4 × 3 = 1.2 is above the limit of 1 only when the line value is left unrounded. Save
        // still returns true because the draft is stored, and the send's own check refuses it
        // before any POST.
        PurchaseOrderEntries entries = orderOf({{QStringLiteral("P1"), 0.4, 3}});
        entries.approvalLimit = QStringLiteral("1");
        QVERIFY(f.save(entries));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral(
                                                 "Draft PO tersimpan lokal; PO ditolak. Nilai PO melampaui batas "
                                                 "persetujuan penandatangan. Periksa nilai dan batas pada draf PO.")});
        QCOMPARE(f.posts(), 0);
        QCOMPARE(f.draftStatuses(), QStringList{kOrderId + QStringLiteral(":PENDING")});
    }

    void aServerRefusalIsNotAWait()
    {
        OrderFixture f;
        // A 422 answer is a refusal: the notice carries the refusal prefix and the draft stays
        // PENDING.
        f.server.script("POST", kOrderPath, FakeAnswer::json(422, R"({"error":"supplier tidak aktif"})"));
        QVERIFY(f.save(orderOf({{QStringLiteral("P1"), 1, 5000}})));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY2(f.shell->notices.first().startsWith(QStringLiteral("Draft PO tersimpan lokal; PO ditolak. ")),
                 qPrintable(f.shell->notices.first()));
        QCOMPARE(f.draftStatuses(), QStringList{kOrderId + QStringLiteral(":PENDING")});
    }

    void aLostAnswerCountsWhenTheServerListsTheOrder_data()
    {
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("notice");
        // A listed order with the same id and branch BRANCH-001 counts as having arrived, so the
        // draft becomes SENT.
        QTest::newRow("listed")
            << QByteArray(
                   R"([{"id":"PO-1700000000000","supplier_id":"SUP-1","branch_id":"BRANCH-001","status":"DRAFT"}])")
            << "SENT"
            << "Draft PO tersimpan; stok belum berubah";
        // This row differs by its branch and has no status. The order is not taken as arrived, and
        // the draft stays PENDING with the connection notice.
        QTest::newRow("another branch")
            << QByteArray(R"([{"id":"PO-1700000000000","supplier_id":"SUP-1","branch_id":"BRANCH-002"}])") << "PENDING"
            << "Draft PO tersimpan lokal; menunggu koneksi. Koneksi ke server terputus. Periksa internet lalu coba "
               "kembali.";
    }

    void aLostAnswerCountsWhenTheServerListsTheOrder()
    {
        QFETCH(QByteArray, listed);
        QFETCH(QString, status);
        QFETCH(QString, notice);
        OrderFixture f;
        // The POST never answers. The GET script answers the order list read that follows the lost
        // answer.
        f.server.script("POST", kOrderPath, FakeAnswer::stall());
        f.server.script("GET", kOrderPath, FakeAnswer::json(200, listed));
        QVERIFY(f.save(orderOf({{QStringLiteral("P1"), 1, 5000}})));
        // The POST must be under way before the clock moves, or the advance could come before the
        // request starts.
        EVENTUALLY_COMPARE(f.posts(), 1);
        // Moving the fixture clock 16 seconds lets the stalled POST give up.
        f.clock.advance(16s);
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{notice});
        QCOMPARE(f.draftStatuses(), QStringList{kOrderId + QLatin1Char(':') + status});
    }

    void aDraftThatCannotBeStoredKeepsTheForm()
    {
        OrderFixture f;
        // Without the drafts table the draft cannot be written, so save returns false, one notice
        // reports it and nothing is sent.
        f.sql(QStringLiteral("DROP TABLE local_purchase_order_drafts"));
        QVERIFY(!f.save(orderOf({{QStringLiteral("P1"), 1, 5000}})));
        QCOMPARE(f.shell->notices.size(), 1);
        QVERIFY2(f.shell->notices.first().startsWith(QStringLiteral("Draft PO belum tersimpan: ")),
                 qPrintable(f.shell->notices.first()));
        QCOMPARE(f.posts(), 0);
    }

    void aDoublePressMakesOneOrder()
    {
        OrderFixture f;
        // The supplier and product are added and then reloaded before the form opens, so the form
        // can find them by typed name and barcode.
        f.addSupplier(QStringLiteral("SUP-1"), QStringLiteral("CV Sumber Rejeki"));
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Kopi Bubuk"), QStringLiteral("8991"), 1000, 10);
        f.reload();
        f.server.script("POST", kOrderPath, FakeAnswer::json(201, "{}"));
        runAction(QStringLiteral("open the order form"),
                  runPurchaseDialog(*f.workspace, *f.shell, &f.window, PurchaseDialogUse::PurchaseOrder));
        QDialog* form = nullptr;
        EVENTUALLY_VERIFY((form = f.dialog(QStringLiteral("purchaseDialog"))));
        auto* supplier = form->findChild<QLineEdit*>(QStringLiteral("purchaseSupplierInput"));
        // Typing part of the supplier name and pressing Return picks the supplier; the scan field
        // then takes the product's barcode.
        QTest::keyClicks(supplier, QStringLiteral("CV"));
        QTest::keyClick(supplier, Qt::Key_Return);
        QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("purchaseScan")), QStringLiteral("8991"));
        auto* save = form->findChild<QPushButton*>(QStringLiteral("purchaseSave"));
        QVERIFY(save->isEnabled());
        // Two clicks with no wait between them must still yield one draft and one POST.
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("purchaseDialog")));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Draft PO tersimpan; stok belum berubah")});
        QCOMPARE(f.draftStatuses(), QStringList{kOrderId + QStringLiteral(":SENT")});
        QCOMPARE(f.posts(), 1);
    }
};

TESSALY_TEST(PurchaseOrderTest)

#include "purchase_order_test.moc"
