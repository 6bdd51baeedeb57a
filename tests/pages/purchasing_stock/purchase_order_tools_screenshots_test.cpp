/*
 * Takes screenshots of the purchase-order desk's tools in Indonesian and English, at a wide and a
 * narrow window width. ToolShots sets the language and width, lists two orders, and scripts the
 * matching, secure-asset and recommendation answers. Each test then opens one dialog at a time,
 * shoots it and closes it before opening the next. The second test also shoots the recommendations
 * offline and the approval matrix read from a stored rules cache, once valid and once holding an
 * object instead of a list.
 */
#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/outbox_store.h"
#include "data/database/settings_store.h"
#include "pages/purchasing_stock/purchase_approval_rules.h"
#include "pages/purchasing_stock/purchase_recommendations.h"
#include "purchase_order_desk_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <nlohmann/json.hpp>

#include <QDialog>
#include <QTest>
#include <QToolButton>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The first order carries signatory, limit and signature-asset fields for the revision,
// signatories and asset dialogs. The second, PARTIAL, is the one whose matching answer is
// scripted.
const QByteArray kOrders = R"([
  {"id":"PO-1765800000002","supplier_name":"PT Maju Jaya","status":"PENDING_APPROVAL","total":4875000,
   "prepared_name":"Ayu Lestari","prepared_title":"Pembelian","approved_name":"Budi Santoso",
   "approved_title":"Pemilik","approval_limit":5000000.0,"approved_signature_asset_id":"A1"},
  {"id":"PO-1765800000004","supplier_name":"CV Sumber Rejeki","status":"PARTIAL","total":2300000}
])";

// Invoiced lags received by 50000, which is the given variance. invoiceValueComplete and
// withinTolerance are both false, and the rows mix whole and fractional quantities.
const QByteArray kMatching = R"({"orderedValue":2300000,"receivedValue":1650000,"invoicedValue":1600000,
  "invoiceValueComplete":false,"variance":-50000,"withinTolerance":false,"items":[
  {"product_name":"Kopi Bubuk 250 g","unit":"pcs","ordered_quantity":24,"received_quantity":12,"po_unit_cost":18500,
   "received_value":222000},
  {"product_name":"Gula Pasir 1 kg","unit":"kg","ordered_quantity":10.5,"received_quantity":10.5,
   "po_unit_cost":14250,"received_value":149625},
  {"product_name":"Teh Melati","unit":"box","ordered_quantity":40,"received_quantity":38,"po_unit_cost":32000,
   "received_value":1216000}]})";

// Two products with different preferred suppliers, one with fractional quantities and stock.
const QByteArray kRecommendations = R"([
  {"product_id":"P1","product_name":"Kopi Bubuk 250 g","recommendedQuantity":24,"unit":"pcs","current_stock":3,
   "incoming_quantity":12,"recommendedUnitCost":18500,"targetStock":40,"preferredSupplierName":"PT Maju Jaya",
   "preferredSupplierId":"SUP-1"},
  {"product_id":"P2","product_name":"Gula Pasir 1 kg","recommendedQuantity":10.5,"unit":"kg","current_stock":1.5,
   "incoming_quantity":0,"recommendedUnitCost":14250,"targetStock":12,"preferredSupplierName":"CV Sumber Rejeki",
   "preferredSupplierId":"SUP-2"}])";

// The two rules meet at 5000000: the first ends there, and the second starts there with no upper
// bound (maximum_amount null).
const QString kRules =
    QStringLiteral(R"([{"sequence_no":1,"minimum_amount":0,"maximum_amount":5000000,"approver_role":"SUPERVISOR",)"
                   R"("approver_title":"Kepala Toko"},{"sequence_no":2,"minimum_amount":5000000,"maximum_amount":null,)"
                   R"("approver_role":"ADMIN","approver_title":"Pemilik"}])");

// suffix tells apart the screenshots of the four language and width rows.
struct ToolShots : DeskFixture {
    QString suffix;

    ToolShots(const QString& language, int width)
    {
        // AppLocale is a singleton, so the language stays set after this fixture for whatever runs
        // next.
        AppLocale::instance().setLanguageCode(language);
        window.resize(width, 768);
        suffix = language + QLatin1Char('-') + QString::number(width);
        listOrders(kOrders);
        server.script("GET", deskOrderPath(QStringLiteral("PO-1765800000004"), QStringLiteral("matching")),
                      FakeAnswer::json(200, kMatching));
        server.script("GET", QStringLiteral("/api/v1/purchasing/secure-assets"),
                      FakeAnswer::json(200, R"([{"id":"A1","asset_kind":"SIGNATURE","display_name":"TTD Budi"},
                          {"id":"S1","asset_kind":"STAMP","display_name":"Stempel Toko"}])"));
        server.script("GET", QStringLiteral("/api/v1/purchasing/recommendations"),
                      FakeAnswer::json(200, kRecommendations));
    }
    void shoot(const QString& name)
    {
        // Pending events are handled first, so the latest layout and paint are in the picture.
        QCoreApplication::processEvents();
        saveScreenshot(QStringLiteral("purchase-order-tools-") + name + QLatin1Char('-') + suffix);
    }
    void closeDialog(const QString& name)
    {
        // reject closes the dialog asynchronously, so the helper waits until the fixture no longer
        // finds it.
        dialog(name)->reject();
        EVENTUALLY_VERIFY(!dialog(name));
    }
};

}  // namespace

class PurchaseOrderToolsScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tools_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("id-1366") << QStringLiteral("id") << 1366;
        QTest::newRow("en-1366") << QStringLiteral("en") << 1366;
        QTest::newRow("id-560") << QStringLiteral("id") << 560;
        QTest::newRow("en-560") << QStringLiteral("en") << 560;
    }

    void tools()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        ToolShots f(language, width);
        f.open();
        f.chooseFromMenu(QStringLiteral("PO-1765800000002"), QStringLiteral("revision"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseOrderRevision")));
        f.shoot(QStringLiteral("revision"));
        f.closeDialog(QStringLiteral("purchaseOrderRevision"));

        f.chooseFromMenu(QStringLiteral("PO-1765800000004"), QStringLiteral("matching"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseOrderMatching")));
        f.shoot(QStringLiteral("matching"));
        f.closeDialog(QStringLiteral("purchaseOrderMatching"));

        f.chooseFromMenu(QStringLiteral("PO-1765800000002"), QStringLiteral("signatories"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseOrderSignatories")));
        f.shoot(QStringLiteral("signatories"));
        f.closeDialog(QStringLiteral("purchaseOrderSignatories"));

        // The documents button is enabled again only once the row's earlier action and list read
        // have ended, so the next menu choice is not made while they run.
        EVENTUALLY_VERIFY(f.documentsButton(QStringLiteral("PO-1765800000002"))->isEnabled());
        f.chooseFromMenu(QStringLiteral("PO-1765800000002"), QStringLiteral("secure_assets"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseSecureAssets")));
        f.shoot(QStringLiteral("assets"));
        f.closeDialog(QStringLiteral("purchaseSecureAssets"));
    }

    // Reuses the same four language and width rows.
    void recommendationsAndMatrix_data() { tools_data(); }

    void recommendationsAndMatrix()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        ToolShots f(language, width);
        // Three operations are queued in the offline outbox before any dialog is shot.
        for (int change = 0; change < 3; ++change)
            awaitTask(OutboxStore(f.database).queueOfflineOperation(QStringLiteral("/api/v1/sync/x"), Json::object()));
        runAction(QStringLiteral("recommend"), showPurchaseRecommendations(f.context()));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseRecommendationsDialog")));
        f.shoot(QStringLiteral("recommendations-online"));
        f.closeDialog(QStringLiteral("purchaseRecommendationsDialog"));

        // Reachability is turned off before the products are added and again after the reload, so
        // the second recommendations dialog opens offline with these local products.
        f.setReachable(false);
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Kopi Bubuk 250 g"), QStringLiteral("8991"), 18500, 2);
        f.addProduct(QStringLiteral("P2"), QStringLiteral("Gula Pasir 1 kg"), QStringLiteral("8992"), 14250, 5);
        f.reload();
        f.setReachable(false);
        runAction(QStringLiteral("recommend"), showPurchaseRecommendations(f.context()));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseRecommendationsDialog")));
        f.shoot(QStringLiteral("recommendations-offline"));
        f.closeDialog(QStringLiteral("purchaseRecommendationsDialog"));

        SettingsStore settings(f.database);
        // A valid two-rule cache is stored before the matrix is opened.
        awaitTask(settings.saveSetting(QStringLiteral("purchase_approval_rules_cache"), kRules));
        runAction(QStringLiteral("matrix"), showPurchaseApprovalRules(f.context()));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseApprovalMatrix")));
        f.shoot(QStringLiteral("matrix"));
        // Pressing add in the matrix opens the rule form, which is shot and closed before the
        // matrix itself.
        f.pressIn(QStringLiteral("purchaseApprovalMatrix"), QStringLiteral("approvalRulesAdd"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("formDialog")));
        f.shoot(QStringLiteral("rule-form"));
        f.closeDialog(QStringLiteral("formDialog"));
        f.closeDialog(QStringLiteral("purchaseApprovalMatrix"));

        // "{}" is an object, not the list of rules the cache holds, so this shot shows the matrix
        // on an unreadable cache.
        awaitTask(settings.saveSetting(QStringLiteral("purchase_approval_rules_cache"), QStringLiteral("{}")));
        runAction(QStringLiteral("matrix"), showPurchaseApprovalRules(f.context()));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseApprovalMatrix")));
        f.shoot(QStringLiteral("matrix-corrupt"));
    }
};

TESSALY_TEST(PurchaseOrderToolsScreenshotsTest)

#include "purchase_order_tools_screenshots_test.moc"
