/*
 * Saves screenshots of the purchase-order desk in several languages and window widths. DeskShots
 * sets the locale and window width, scripts a list holding one order per status, and scripts the
 * items of the SENT order; shoot flushes events before saving under a "purchase-order-desk-" name.
 * Each test opens the desk, may walk a step into its approval, receipt or variance dialog, and
 * shoots at each stop. emptyDesk replaces the list with an empty one.
 */
#include "core/app_locale.h"
#include "core/async.h"
#include "pages/purchasing_stock/purchase_order_receiving.h"
#include "purchase_order_desk_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <nlohmann/json.hpp>

#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// One order per status from DRAFT to COMPLETED, so the list shot shows every state; the PARTIAL
// order has 450000 of 980000 received.
const QByteArray kDeskOrders = R"([
  {"id":"PO-1765800000001","supplier_name":"CV Sumber Rejeki","status":"DRAFT","total":1250000,
   "received_total":0,"expected_at":"2026-12-20"},
  {"id":"PO-1765800000002","document_number":"PO/2026/002","supplier_name":"PT Maju Jaya",
   "branch_name":"Cabang Utama","status":"PENDING_APPROVAL","next_approval_sequence":2,"total":4875000},
  {"id":"PO-1765800000003","supplier_name":"UD Tani Makmur","status":"APPROVED","total":760000,
   "expected_at":"2026-12-22"},
  {"id":"PO-1765800000004","supplier_name":"CV Sumber Rejeki","status":"SENT","total":2300000,
   "received_total":0,"expected_at":"2026-12-18"},
  {"id":"PO-1765800000005","supplier_name":"PT Maju Jaya","status":"PARTIAL","total":980000,
   "received_total":450000,"expected_at":"2026-12-16"},
  {"id":"PO-1765800000006","supplier_name":"UD Tani Makmur","status":"COMPLETED","total":310000,
   "received_total":310000}
])";

// Served only for the SENT order, the one receiptAndVariance steps into; the second line has a
// fractional quantity and nothing received yet.
const QByteArray kItems = R"([
  {"product_id":"P1","product_name":"Kopi Bubuk 250 g","quantity":24,"received_quantity":12,"unit_cost":18500},
  {"product_id":"P2","product_name":"Gula Pasir 1 kg","quantity":10.5,"received_quantity":0,"unit_cost":14250}
])";

struct DeskShots : DeskFixture {
    DeskShots(const QString& language, int width)
    {
        // Set on the shared AppLocale before the desk is built, so the first paint is already in
        // that language.
        AppLocale::instance().setLanguageCode(language);
        // The height stays at 768; the rows with width 560 capture the narrow layout.
        window.resize(width, 768);
        listOrders(kDeskOrders);
        // Only the SENT order needs items, because its step opens the receipt dialog that reads
        // them.
        server.script("GET", deskOrderPath(QStringLiteral("PO-1765800000004"), QStringLiteral("items")),
                      FakeAnswer::json(200, kItems));
    }
    void shoot(const QString& name)
    {
        // Lets pending layout and paint events run, so the saved image matches what the dialog now
        // shows.
        QCoreApplication::processEvents();
        saveScreenshot(QStringLiteral("purchase-order-desk-") + name);
    }
};

}  // namespace

class PurchaseOrderDeskScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deskAndConfirmation_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Each row feeds both screenshot tests, since receiptAndVariance_data reuses this table.
        QTest::newRow("id-1366") << QStringLiteral("id") << 1366;
        QTest::newRow("en-1366") << QStringLiteral("en") << 1366;
        QTest::newRow("id-560") << QStringLiteral("id") << 560;
    }

    void deskAndConfirmation()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        DeskShots f(language, width);
        // For example "id-1366", giving files such as "purchase-order-desk-list-id-1366".
        const QString suffix = language + QLatin1Char('-') + QString::number(width);
        f.open();
        f.shoot(QStringLiteral("list-") + suffix);
        // This is the PENDING_APPROVAL order. Its step only opens the approval question, which is
        // shot and never confirmed, so no approve answer is scripted.
        f.pressStep(QStringLiteral("PO-1765800000002"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("approvePurchaseOrder")));
        f.shoot(QStringLiteral("approval-") + suffix);
    }

    void receiptAndVariance_data() { deskAndConfirmation_data(); }

    void receiptAndVariance()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        DeskShots f(language, width);
        const QString suffix = language + QLatin1Char('-') + QString::number(width);
        f.open();
        f.pressStep(QStringLiteral("PO-1765800000004"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseReceiptDialog")));
        f.shoot(QStringLiteral("receipt-") + suffix);
        // The invoice total is filled in grouped form before receiveGoods, and the test then waits
        // for the receiptVariance dialog to shoot it.
        f.dialog(QStringLiteral("purchaseReceiptDialog"))
            ->findChild<FormField*>(QStringLiteral("receiptInvoiceTotal"))
            ->setText(QStringLiteral("400.000"));
        f.pressIn(QStringLiteral("purchaseReceiptDialog"), QStringLiteral("receiveGoods"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("receiptVariance")));
        f.shoot(QStringLiteral("variance-") + suffix);
    }

    void emptyDesk()
    {
        DeskShots f(QStringLiteral("id"), 1366);
        // Scripted after the constructor's list, so the desk opens on an empty answer.
        f.listOrders("[]");
        f.open();
        f.shoot(QStringLiteral("empty-id-1366"));
    }
};

// Registers the class with the test registry so its slots run.
TESSALY_TEST(PurchaseOrderDeskScreenshotsTest)

#include "purchase_order_desk_screenshots_test.moc"
