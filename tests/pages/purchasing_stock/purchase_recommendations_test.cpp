/*
 * Tests the purchase recommendations feature end to end: rows computed offline from local
 * products, the rights check, the dialog filled from the server's rows with a warning about
 * unsynced outbox changes, and draft purchase orders made per supplier, including picking up again
 * after a failed run. The helpers read the dialog's list model and labels by object name.
 * RecommendationFixture adds to DeskFixture the steps of opening the dialog, finding the create
 * button and queuing outbox operations. Every test runs in the Indonesian locale, so expected
 * texts are Indonesian and thousands use a dot, as in Rp18.500.
 */
#include "pages/purchasing_stock/purchase_recommendations.h"
#include "core/app_locale.h"
#include "data/database/outbox_store.h"
#include "pages/purchasing_stock/purchase_recommendation_rules.h"
#include "pages/purchasing_stock/recommendation_list.h"
#include "purchase_order_desk_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <nlohmann/json.hpp>

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <limits>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Requests to this path are scripted on the fake server and counted to prove whether the
// recommendations were read at all.
const QString kRecommendationsPath = QStringLiteral("/api/v1/purchasing/recommendations");
// Object name that the fixture's dialog() looks up; a null result means the dialog is not open.
const QString kDialog = QStringLiteral("purchaseRecommendationsDialog");

// Cost and unit are fixed, so only stock and minimum differ between products; every offline card's
// "kg" and "estimasi Rp1.250" come from here.
Product stockedProduct(const QString& id, double stock, double minimum)
{
    Product product;
    product.id = id;
    product.name = QStringLiteral("Barang ") + id;
    product.stock = stock;
    product.minStock = minimum;
    product.cost = 1250;
    product.unit = QStringLiteral("kg");
    return product;
}

// "<title>|<stock line>|<supplier line>" of each card the dialog lists.
QStringList listedCards(QDialog* dialog)
{
    QStringList cards;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("recommendationList"));
    // A missing list view gives an empty list rather than a crash; the row count is read again on
    // each pass.
    for (int row = 0; view && row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        // The card's display text is the title, and LinesRole holds the stock line followed by the
        // supplier line, joined here with the same separator.
        cards.append(index.data().toString() + QLatin1Char('|') +
                     index.data(RecommendationListModel::LinesRole).toStringList().join(QLatin1Char('|')));
    }
    return cards;
}

QString labelText(QDialog* dialog, const QString& name)
{
    auto* label = dialog->findChild<QLabel*>(name);
    // An absent label reads as an empty string, so comparing with QString() passes whether the
    // label is missing or blank.
    return label ? label->text() : QString();
}

// The orders created (POST), not the list reads of the same path.
QList<FakeRequest> createdOrders(const FakeCentralServer& server)
{
    QList<FakeRequest> created;
    // Only POSTs count, because the same path is also read when the client checks the server's
    // order list.
    for (const FakeRequest& request : server.requestsTo(kDeskOrdersPath)) {
        if (request.method == "POST")
            created.append(request);
    }
    return created;
}

struct RecommendationFixture : DeskFixture {
    using DeskFixture::DeskFixture;

    void openRecommendations()
    {
        // Opening is asynchronous, so the dialog is awaited rather than expected straight after
        // the call.
        runAction(QStringLiteral("open the recommendations"), showPurchaseRecommendations(context()));
        EVENTUALLY_VERIFY(dialog(kDialog));
    }
    QPushButton* createButton() const
    {
        // Null means either no open dialog or no create button; tests take a null button to mean
        // no drafts are offered.
        return dialog(kDialog) ? dialog(kDialog)->findChild<QPushButton*>(QStringLiteral("recommendationsCreateDrafts"))
                               : nullptr;
    }
    void queuePendingChanges(int count)
    {
        // Each pass queues one offline operation and awaits it, so the outbox holds exactly count
        // pending changes for the dialog to report.
        for (int change = 0; change < count; ++change)
            awaitTask(OutboxStore(database).queueOfflineOperation(QStringLiteral("/api/v1/sync/x"), Json::object()));
    }
};

// P1 and P3 share supplier SUP-A, while P2 alone uses SUP-B and has a non-numeric current_stock
// and no incoming_quantity; the expected card shows both as 0.0. Integer targets print without a
// decimal ("target 20") and 10.0 prints as "target 10.0".
const QByteArray kThreeRows = R"([
  {"product_id":"P1","product_name":"Kopi","recommendedQuantity":12,"unit":"pcs","current_stock":2,
   "incoming_quantity":1.5,"recommendedUnitCost":18500.4,"targetStock":20,"preferredSupplierName":"PT A",
   "preferredSupplierId":"SUP-A"},
  {"product_id":"P2","product_name":"Gula","recommendedQuantity":4.5,"unit":"kg","current_stock":"x",
   "recommendedUnitCost":14000,"targetStock":10.0,"preferredSupplierName":"CV B","preferredSupplierId":"SUP-B"},
  {"product_id":"P3","product_name":"Teh","recommendedQuantity":6,"unit":"box","current_stock":0,
   "incoming_quantity":0,"recommendedUnitCost":9000,"targetStock":6,"preferredSupplierName":"PT A",
   "preferredSupplierId":"SUP-A"}
])";

}  // namespace

class PurchaseRecommendationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function, so every expected text matches the Indonesian translations.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void offlineRowsAreTheProductsAtOrBelowTheirMinimum()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // A (2 of 5) suggests 3.0 and B, exactly at its minimum, suggests 1.0. C, above its
        // minimum, is left out, as are E and F with a NaN stock or minimum. D's shortfall of
        // 2000003 is shown as 999999.0. Listed rows keep the input order.
        const QList<Json> rows = offlinePurchaseRecommendations(
            {stockedProduct(QStringLiteral("A"), 2, 5), stockedProduct(QStringLiteral("B"), 5, 5),
             stockedProduct(QStringLiteral("C"), 7, 5), stockedProduct(QStringLiteral("D"), -3, 2000000),
             stockedProduct(QStringLiteral("E"), nan, 5), stockedProduct(QStringLiteral("F"), 1, nan)});
        QStringList cards;
        for (const Json& row : rows) {
            const RecommendationCard card = recommendationCard(row);
            cards.append(card.title + QLatin1Char('|') + card.stockLine + QLatin1Char('|') + card.supplierLine);
        }
        QCOMPARE(cards,
                 (QStringList{"Barang A · usulan 3.0 kg|Stok 2.0 · dalam PO 0.0 · target 5.0|Pemasok: Pilih pemasok "
                              "saat membuat PO · estimasi Rp1.250",
                              "Barang B · usulan 1.0 kg|Stok 5.0 · dalam PO 0.0 · target 5.0|Pemasok: Pilih pemasok "
                              "saat membuat PO · estimasi Rp1.250",
                              "Barang D · usulan 999999.0 kg|Stok -3.0 · dalam PO 0.0 · target 2000000.0|Pemasok: "
                              "Pilih pemasok saat membuat PO · estimasi Rp1.250"}));
        // Offline rows name no supplier, which is why the offline dialog offers no create button.
        QVERIFY(!anyPreferredSupplier(rows));
    }

    void withoutOperationsRightsNothingIsRead()
    {
        // A cashier role lacks the rights, so only a notice is shown and the server is never
        // asked.
        RecommendationFixture f(QStringLiteral("kasir"));
        awaitTask(showPurchaseRecommendations(f.context()));
        QCOMPARE(f.shell->notices,
                 QStringList{QStringLiteral("Hanya Pemilik/Admin yang dapat membuat rekomendasi PO")});
        QVERIFY(f.server.requestsTo(kRecommendationsPath).isEmpty());
    }

    void offlineTheDeviceListIsForReadingOnly()
    {
        RecommendationFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Kopi"), QStringLiteral("8991"), 18500, 2);
        f.addProduct(QStringLiteral("P2"), QStringLiteral("Gula"), QStringLiteral("8992"), 14000, 40);
        f.reload();
        // Once the server is unreachable, the list comes from local products, and P2 with stock 40
        // is not listed.
        f.setReachable(false);
        f.queuePendingChanges(4);
        f.openRecommendations();
        QDialog* dialog = f.dialog(kDialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rekomendasi Pengadaan"));
        QCOMPARE(listedCards(dialog), QStringList{"Kopi · usulan 3.0 pcs|Stok 2.0 · dalam PO 0.0 · target "
                                                  "5.0|Pemasok: Pilih pemasok saat membuat PO · estimasi Rp18.500"});
        QVERIFY(
            labelText(dialog, QStringLiteral("recommendationsExplanation")).startsWith(QLatin1String("Mode offline:")));
        // Although four changes are pending, the offline dialog shows no warning label, no create
        // button and makes no server read.
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("recommendationsWarning")));
        QVERIFY(!f.createButton());
        QVERIFY(f.server.requestsTo(kRecommendationsPath).isEmpty());
        // Constructing the tester checks the list model's consistency and reports failures through
        // QtTest.
        QAbstractItemModelTester tester(dialog->findChild<QListView*>(QStringLiteral("recommendationList"))->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void onlineRowsWarnOfLocalChangesNotCounted_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("warning");
        // With no pending changes, the warning label must be absent or empty.
        QTest::newRow("four") << 4 << "4 perubahan lokal belum dihitung server. Sinkronkan sebelum menetapkan PO.";
        QTest::newRow("none") << 0 << QString();
    }

    void onlineRowsWarnOfLocalChangesNotCounted()
    {
        QFETCH(int, pending);
        QFETCH(QString, warning);
        RecommendationFixture f;
        f.server.script("GET", kRecommendationsPath, FakeAnswer::json(200, kThreeRows));
        f.queuePendingChanges(pending);
        f.openRecommendations();
        QDialog* dialog = f.dialog(kDialog);
        QCOMPARE(labelText(dialog, QStringLiteral("recommendationsWarning")), warning);
        QCOMPARE(listedCards(dialog),
                 (QStringList{"Kopi · usulan 12.0 pcs|Stok 2.0 · dalam PO 1.5 · target 20|Pemasok: PT A · estimasi "
                              "Rp18.500",
                              "Gula · usulan 4.5 kg|Stok 0.0 · dalam PO 0.0 · target 10.0|Pemasok: CV B · estimasi "
                              "Rp14.000",
                              "Teh · usulan 6.0 box|Stok 0.0 · dalam PO 0.0 · target 6|Pemasok: PT A · estimasi "
                              "Rp9.000"}));
        QVERIFY(f.createButton() && f.createButton()->isEnabled());
        // Fixes the branch and the sales, lead time and safety day counts that the read sends as
        // query parameters.
        QCOMPARE(
            f.server.requestsTo(kRecommendationsPath).first().target,
            kRecommendationsPath + QStringLiteral("?branchId=BRANCH-001&salesDays=30&leadTimeDays=7&safetyDays=3"));
    }

    void noRowsSayWhatTheCountIsMadeOf()
    {
        RecommendationFixture f;
        f.server.script("GET", kRecommendationsPath, FakeAnswer::json(200, "[]"));
        f.queuePendingChanges(2);
        f.openRecommendations();
        // With no rows, the explanation names the data the server counts and how many local
        // changes are left out.
        QCOMPARE(labelText(f.dialog(kDialog), QStringLiteral("recommendationsExplanation")),
                 QStringLiteral("Perhitungan memakai penjualan tersinkron 30 hari, stok cabang, stok minimum, dan PO "
                                "berjalan. Ada 2 perubahan lokal yang belum masuk perhitungan server."));
        QVERIFY(!f.createButton());
    }

    void rowsWithoutAPreferredSupplierOfferNoDrafts()
    {
        RecommendationFixture f;
        // An empty string, a null and a missing supplier id all count as no preferred supplier,
        // yet all three rows are still listed.
        f.server.script("GET", kRecommendationsPath,
                        FakeAnswer::json(200, R"([{"product_id":"P1","preferredSupplierId":""},
                                                   {"product_id":"P2","preferredSupplierId":null},
                                                   {"product_id":"P3"}])"));
        f.openRecommendations();
        QCOMPARE(listedCards(f.dialog(kDialog)).size(), 3);
        QVERIFY(!f.createButton());
    }

    void aFailedReadIsANotice()
    {
        RecommendationFixture f;
        // A refused read ends in exactly one notice and no dialog.
        f.server.script("GET", kRecommendationsPath, FakeAnswer::json(403, R"({"error":"ditolak"})"));
        awaitTask(showPurchaseRecommendations(f.context()));
        QCOMPARE(f.shell->notices.size(), 1);
        QVERIFY(!f.dialog(kDialog));
    }

    void draftsAreMadeOnePerSupplierInFirstOccurrenceOrder()
    {
        RecommendationFixture f;
        f.server.script("GET", kRecommendationsPath, FakeAnswer::json(200, kThreeRows));
        f.server.script("POST", kDeskOrdersPath, FakeAnswer::json(201, "{}"));
        f.openRecommendations();
        QTest::mouseClick(f.createButton(), Qt::LeftButton);
        EVENTUALLY_VERIFY(!f.dialog(kDialog));
        QCOMPARE(f.shell->notices, QStringList{QStringLiteral("2 draft PO dibuat; periksa sebelum diajukan")});
        const QList<FakeRequest> orders = createdOrders(f.server);
        // Three rows give two orders: SUP-A, seen first, collects P1 and P3, and SUP-B gets P2.
        // The id suffixes 0 and 1 follow that order.
        QCOMPARE(orders.size(), 2);
        const Json first = orders.at(0).bodyJson();
        const std::string firstId = first.at("id").get<std::string>();
        QVERIFY(firstId.starts_with("PO-AUTO-") && firstId.ends_with("-0"));
        QVERIFY(orders.at(1).bodyJson().at("id").get<std::string>().ends_with("-1"));
        QCOMPARE(toJsonText(first.at("supplierId")), QStringLiteral(R"("SUP-A")"));
        QCOMPARE(toJsonText(orders.at(1).bodyJson().at("supplierId")), QStringLiteral(R"("SUP-B")"));
        Json expected = first;
        // id and expectedAt depend on the clock, so they are removed before the rest of the body
        // is compared as exact text.
        expected.erase("id");
        expected.erase("expectedAt");
        QCOMPARE(toJsonText(expected),
                 QStringLiteral(R"({"supplierId":"SUP-A","branchId":"BRANCH-001","paymentTerms":"Ditinjau sebelum )"
                                R"(diajukan","note":"Draft dari rekomendasi pengadaan otomatis; wajib ditinjau )"
                                R"(sebelum persetujuan.","discount":0,"tax":0,"shippingCost":0,"otherCost":0,)"
                                R"("showSignatoryNames":true,"items":[{"productId":"P1","quantity":12,)"
                                R"("unitCost":18500.4},{"productId":"P3","quantity":6,"unitCost":9000}]})"));
        // expectedAt is ten characters long, a date with no time part.
        QCOMPARE(QString::fromStdString(first.at("expectedAt").get<std::string>()).size(), 10);
    }

    void theDraftOrderIsDueSevenLocalDaysLater()
    {
        // 2026-12-15 17:30 UTC is 2026-12-16 00:30 in Jakarta.
        const Timestamp now = timestampFromEpochMicros(1797355800000000LL);
        // The group has a supplier id but no items, so items is an empty array. The index 3
        // becomes the id's suffix after the timestamp's microseconds.
        const Json order = recommendationDraftOrder({QStringLiteral("S"), QString(), {}}, QStringLiteral("B"), now, 3);
        QCOMPARE(toJsonText(order.at("expectedAt")), QStringLiteral(R"("2026-12-23")"));
        QCOMPARE(toJsonText(order.at("id")), QStringLiteral(R"("PO-AUTO-1797355800000000-3")"));
        QCOMPARE(toJsonText(order.at("items")), QStringLiteral("[]"));
    }

    void aSecondPressGoesOnWhereAFailedRunStopped()
    {
        RecommendationFixture f;
        f.server.script("GET", kRecommendationsPath, FakeAnswer::json(200, kThreeRows));
        // The first POST succeeds, the second stalls and the third succeeds, so a second run only
        // has SUP-B left to make.
        f.server.script("POST", kDeskOrdersPath,
                        {FakeAnswer::json(201, "{}"), FakeAnswer::stall(), FakeAnswer::json(201, "{}")});
        f.openRecommendations();
        QTest::mouseClick(f.createButton(), Qt::LeftButton);
        EVENTUALLY_COMPARE(createdOrders(f.server).size(), 2);
        // The button stays disabled while the run is in progress, so the next click has no effect.
        QVERIFY(!f.createButton()->isEnabled());
        QTest::mouseClick(f.createButton(), Qt::LeftButton);
        // The lost answer makes the client look for the order in the server's list, which does not hold it.
        f.listOrders("[]");
        // Advancing the fake clock ends the stalled request. The server's list does not hold the
        // order, so the run fails with a notice naming the supplier and leaves the dialog open
        // with the button enabled again.
        f.clock.advance(16s);
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().startsWith(QLatin1String("Draft PO pemasok CV B belum dibuat: ")));
        QVERIFY(f.dialog(kDialog));
        QVERIFY(f.createButton()->isEnabled());

        QTest::mouseClick(f.createButton(), Qt::LeftButton);
        EVENTUALLY_VERIFY(!f.dialog(kDialog));
        QCOMPARE(f.shell->notices.last(), QStringLiteral("2 draft PO dibuat; periksa sebelum diajukan"));
        const QList<FakeRequest> orders = createdOrders(f.server);
        QCOMPARE(orders.size(), 3);
        QCOMPARE(toJsonText(orders.at(2).bodyJson().at("supplierId")), QStringLiteral(R"("SUP-B")"));
        // The retry posts only SUP-B and reuses the id of the stalled attempt, so SUP-A is not
        // created twice and the server can match the retry to the lost request.
        QCOMPARE(toJsonText(orders.at(2).bodyJson().at("id")), toJsonText(orders.at(1).bodyJson().at("id")));
    }
};

// Registers the test class with the project's test runner.
TESSALY_TEST(PurchaseRecommendationsTest)

#include "purchase_recommendations_test.moc"
