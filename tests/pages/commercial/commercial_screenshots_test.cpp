/*
 * Takes screenshots of the commercial management page and its dialogs, in Indonesian and English,
 * at widths of 1366 and 640, with and without rows; they run only when TESSALY_SCREENSHOTS is set.
 * Each test scripts the fake server through CommercialFixture, opens the page, switches tabs or
 * opens dialogs by object name, and saves a picture of the window after each step through shoot.
 * The language is switched before the fixture is built and set back to Indonesian after every
 * test, so data rows don't carry it over. Its checks are mostly waits that make sure a state is
 * reached before it is shot.
 */
#include "commercial_fixture.h"

#include "core/app_locale.h"
#include "core/timestamp.h"
#include "data/database/commercial_cache.h"
#include "pages/commercial/commercial_management_page.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The window with its dialogs over it, as <build>/screenshots/commercial-<name>.png and in /tmp/shots-commercial.
void shoot(CommercialFixture& f, const QString& name)
{
    // Several passes of layout requests, because handling one layout can post further requests to
    // parent widgets; without them the picture could show a layout that hasn't settled.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPixmap picture = windowPicture(&f.window);
    // The same picture goes to both folders; mkpath creates a folder that doesn't exist yet, since
    // save alone would fail there.
    for (const QString& path : QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"),
                                           QStringLiteral("/tmp/shots-commercial")}) {
        QDir().mkpath(path);
        picture.save(path + QStringLiteral("/commercial-") + name + QStringLiteral(".png"));
    }
}

// A shop with accounts and batches, one batch received offline, shown in the language at the width.
void openShop(CommercialFixture& f, bool withRows)
{
    // Without rows every read stays scripted empty by the fixture, which gives the empty-state
    // pictures.
    if (withRows) {
        f.scriptList(QStringLiteral("/api/v1/commercial/loyalty/accounts"), {Json{{"customer_id", "C-1"},
                                                                                  {"customer_name", "Budi Santoso"},
                                                                                  {"phone", "0812 3456 7890"},
                                                                                  {"tier", "GOLD"},
                                                                                  {"balance", 5200},
                                                                                  {"loyaltyConsent", true}},
                                                                             Json{{"customer_id", "C-2"},
                                                                                  {"customer_name", "Sari Wulandari"},
                                                                                  {"phone", "0813 2222 1111"},
                                                                                  {"tier", "SILVER"},
                                                                                  {"balance", 1250},
                                                                                  {"loyalty_consent", false}}});
        // Expiry dates are taken from the fixture's clock, 12 and 200 days ahead, so the near and
        // far expiry states don't depend on the real date.
        f.scriptList(QStringLiteral("/api/v1/commercial/inventory-batches"),
                     {Json{{"id", "B-1"},
                           {"product_name", "Susu UHT 1 L"},
                           {"batch_number", "LOT-2401"},
                           {"branch_name", "Pusat"},
                           {"quantity", 1250},
                           {"received_at", "2025-03-01T10:00:00"},
                           {"expires_at", toStdString(dayFromNow(f.clock, 12))}},
                      Json{{"id", "B-2"},
                           {"product_name", "Kopi Bubuk 200 g"},
                           {"batch_number", "KB-77"},
                           {"branch_name", "Pusat"},
                           {"quantity", 2.5},
                           {"received_at", "2025-02-11T08:30:00"},
                           {"expires_at", toStdString(dayFromNow(f.clock, 200))}}});
    }
    // Opening comes after scripting, because the page's first load reads the scripted answers.
    f.open();
}

void english()
{
    // The locale is a process-wide singleton, and the posted LanguageChange events are delivered
    // now so widgets retranslate before the fixture's page is made.
    AppLocale::instance().setLanguageCode(QStringLiteral("en"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

}  // namespace

class CommercialScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once for every test in the class, so pictures show the styled widgets.
    void initTestCase() { theme::applyTheme(); }

    void init()
    {
        // Skipped in normal runs, since these tests write image files and only take pictures.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
    }

    // Resets the language after each test or data row, because english() changes it for the whole
    // process.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // The data tag names language, width and the empty case, and becomes part of every file name
    // shot by the row.
    void tabs_data()
    {
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("withRows");
        QTest::newRow("id-1366") << false << 1366 << true;
        QTest::newRow("en-1366") << true << 1366 << true;
        QTest::newRow("id-640") << false << 640 << true;
        QTest::newRow("en-640-empty") << true << 640 << false;
        QTest::newRow("id-1366-empty") << false << 1366 << false;
    }
    void tabs()
    {
        QFETCH(bool, inEnglish);
        QFETCH(int, width);
        QFETCH(bool, withRows);
        if (inEnglish)
            english();
        CommercialFixture f;
        // Resized before opening so the page's first layout already uses the row's width; the
        // height is always 768.
        f.window.resize(width, 768);
        openShop(f, withRows);
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        shoot(f, QStringLiteral("loyalty-") + name);
        // Under full access the tabs are loyalty, promotions, prices, reservations and batches, so
        // index 4 is batches and index 1 is promotions.
        f.page->findChild<QTabBar*>()->setCurrentIndex(4);
        shoot(f, QStringLiteral("batches-") + name);
        f.page->findChild<QTabBar*>()->setCurrentIndex(1);
        shoot(f, QStringLiteral("promotions-") + name);
    }

    void bannerAndDialogs()
    {
        CommercialFixture f;
        openShop(f, true);
        // After the first open succeeds, batch reads and writes are made to fail and the load is
        // rerun: the reload shows the banner, and the failed POST makes the receive below end
        // offline.
        f.server.script("GET", QStringLiteral("/api/v1/commercial/inventory-batches"), FakeAnswer::reply(503));
        f.server.script("POST", QStringLiteral("/api/v1/commercial/inventory-batches"), FakeAnswer::reply(503));
        awaitTask(f.page->load());
        shoot(f, QStringLiteral("banner"));

        // Row 1 is the account scripted without loyalty consent.
        f.chooseLoyaltyAction(1, QStringLiteral("CONSENT"));
        shoot(f, QStringLiteral("consent-dialog"));
        f.dialog(QStringLiteral("consentDialog"))->reject();

        f.chooseLoyaltyAction(0, QStringLiteral("VOUCHER"));
        QDialog* voucher = f.dialog(QStringLiteral("voucherDialog"));
        // A value with a comma decimal is typed and confirmed before the shot, and the dialog is
        // still there to be rejected afterwards.
        f.type(voucher, QStringLiteral("voucherValue"), QStringLiteral("10,5"));
        f.press(voucher, QStringLiteral("voucherDialogConfirm"));
        shoot(f, QStringLiteral("voucher-dialog-refused"));
        voucher->reject();

        f.clickLoyaltyButton(0, QStringLiteral("points"));
        QDialog* points = f.dialog(QStringLiteral("pointsDialog"));
        // A negative change with a reason, to show a deduction filled in.
        f.type(points, QStringLiteral("pointsChange"), QStringLiteral("-50"));
        f.type(points, QStringLiteral("pointsReason"), QStringLiteral("Tukar hadiah"));
        shoot(f, QStringLiteral("points-dialog"));
        points->reject();

        f.page->findChild<QTabBar*>()->setCurrentIndex(4);
        QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("batchReceive")), Qt::LeftButton);
        QDialog* receive = f.dialog(QStringLiteral("receiveDialog"));
        f.type(receive, QStringLiteral("batchNumber"), QStringLiteral("LOT-2402"));
        f.type(receive, QStringLiteral("batchQuantity"), QStringLiteral("1.000"));
        shoot(f, QStringLiteral("receive-dialog"));
        // The expiry is chosen through its own picker dialog; the wait ends once the receive
        // dialog's button no longer shows the "Pilih kedaluwarsa" placeholder.
        QTest::mouseClick(receive->findChild<QPushButton*>(QStringLiteral("batchExpiry")), Qt::LeftButton);
        QDialog* picker = f.dialog(QStringLiteral("expiryPicker"));
        shoot(f, QStringLiteral("expiry-picker"));
        f.press(picker, QStringLiteral("expiryPickerConfirm"));
        auto* expiry = receive->findChild<QPushButton*>(QStringLiteral("batchExpiry"));
        EVENTUALLY_VERIFY(expiry->text() != QStringLiteral("Pilih kedaluwarsa"));
        f.press(receive, QStringLiteral("receiveDialogConfirm"));
        // One notice is expected from the page after the receive is confirmed with the POST
        // failing, and only then is the list shot after the load ends.
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        f.waitForLoad();
        shoot(f, QStringLiteral("batch-received-offline"));

        // Now the batch read succeeds with one batch, so awaitLoad reloads, selects row 0 and lets
        // Return open the count dialog for that batch.
        f.server.script("GET", QStringLiteral("/api/v1/commercial/inventory-batches"),
                        FakeAnswer::json(200, CommercialFixture::listOf({Json{{"id", "B-1"},
                                                                              {"product_name", "Susu UHT 1 L"},
                                                                              {"batch_number", "LOT-2401"},
                                                                              {"branch_name", "Pusat"},
                                                                              {"quantity", 1250},
                                                                              {"expires_at", "2031-01-01"}}})));
        awaitLoad(f);
        QTest::keyClick(f.page->findChild<QListView*>(QStringLiteral("batchList")), Qt::Key_Return);
        QDialog* count = f.dialog(QStringLiteral("countDialog"));
        f.type(count, QStringLiteral("batchCount"), QStringLiteral("1.000"));
        shoot(f, QStringLiteral("count-dialog"));
        count->reject();
    }

    void promotionsPricesAndReservations_data()
    {
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("withRows");
        QTest::newRow("id-1366") << false << 1366 << true;
        QTest::newRow("en-1366") << true << 1366 << true;
        QTest::newRow("id-640") << false << 640 << true;
        QTest::newRow("en-640") << true << 640 << true;
        QTest::newRow("id-1366-empty") << false << 1366 << false;
        QTest::newRow("en-640-empty") << true << 640 << false;
    }
    void promotionsPricesAndReservations()
    {
        QFETCH(bool, inEnglish);
        QFETCH(int, width);
        QFETCH(bool, withRows);
        if (inEnglish)
            english();
        CommercialFixture f;
        // Within the promotions' period, so that their states read as in force.
        f.clock.setNow(parseIso(QStringLiteral("2025-05-10T10:00:00")));
        f.window.resize(width, 768);
        if (withRows)
            scriptPromotionsPricesAndReservations(f);
        f.open();
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        auto* tabs = f.page->findChild<QTabBar*>();
        tabs->setCurrentIndex(1);
        shoot(f, QStringLiteral("promotion-list-") + name);
        tabs->setCurrentIndex(2);
        shoot(f, QStringLiteral("price-list-") + name);
        tabs->setCurrentIndex(3);
        shoot(f, QStringLiteral("reservation-list-") + name);
        if (!withRows)
            return;

        tabs->setCurrentIndex(1);
        // The index in this list is also the combo index set below, so each name labels the type
        // the combo shows at that position.
        const QStringList types{"percent", "fixed", "buy-x-get-y", "bundle", "happy-hour"};
        for (int type = 0; type < types.size(); ++type) {
            QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("promotionAdd")), Qt::LeftButton);
            QDialog* editor = f.dialog(QStringLiteral("promotionEditor"));
            editor->findChild<QComboBox*>(QStringLiteral("promotionType"))->setCurrentIndex(type);
            f.type(editor, QStringLiteral("promotionName"), QStringLiteral("Promo Gajian"));
            // The fixed type gets an amount typed in; buy-x-get-y and bundle have save pressed
            // with nothing more filled in, so their shots show the editor after a save attempt.
            if (type == 1)
                f.type(editor, QStringLiteral("promotionAmount"), QStringLiteral("5.000"));
            if (type == 2 || type == 3)
                f.press(editor, QStringLiteral("promotionEditorSave"));
            shoot(f, QStringLiteral("promotion-editor-") + types.at(type) + QLatin1Char('-') + name);
            // For the percent type a minimum of "50rb" is typed and saved, giving the editor-error
            // picture.
            if (type == 0) {
                f.type(editor, QStringLiteral("promotionMinimum"), QStringLiteral("50rb"));
                f.press(editor, QStringLiteral("promotionEditorSave"));
                shoot(f, QStringLiteral("promotion-editor-error-") + name);
            }
            editor->reject();
        }
        auto* promotions = f.page->findChild<QListView*>(QStringLiteral("promotionList"));
        // Selecting the first promotion so that Return opens its details dialog.
        promotions->setCurrentIndex(promotions->model()->index(0, 0));
        QTest::keyClick(promotions, Qt::Key_Return);
        QDialog* details = f.dialog(QStringLiteral("promotionDetails"));
        shoot(f, QStringLiteral("promotion-details-") + name);
        details->reject();

        tabs->setCurrentIndex(2);
        QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("priceRuleAdd")), Qt::LeftButton);
        QDialog* rule = f.dialog(QStringLiteral("priceRuleDialog"));
        // Confirm is pressed on the new, unfilled rule before the shot.
        f.press(rule, QStringLiteral("priceRuleDialogConfirm"));
        shoot(f, QStringLiteral("price-rule-dialog-") + name);
        rule->reject();
        // The first rule card is RULE-1, the pending one, whose approve button opens the decision
        // dialog.
        f.clickCardButton(f.page->findChild<QListView*>(QStringLiteral("priceRuleList")), 0, QStringLiteral("approve"));
        QDialog* decision = f.dialog(QStringLiteral("priceDecisionDialog"));
        shoot(f, QStringLiteral("price-decision-") + name);
        decision->reject();

        tabs->setCurrentIndex(3);
        // The first reservation card is the fully filled one; release opens its dialog.
        f.clickCardButton(f.page->findChild<QListView*>(QStringLiteral("reservationList")), 0,
                          QStringLiteral("release"));
        QDialog* release = f.dialog(QStringLiteral("releaseDialog"));
        shoot(f, QStringLiteral("release-dialog-") + name);
        release->reject();
    }

private:
    // Three promotions come from the server and a fourth exists only in the local cache as
    // pending. Three price rules cover pending, approved and rejected. Two reservations are
    // scripted, one complete and one with only a promotion id.
    static void scriptPromotionsPricesAndReservations(CommercialFixture& f)
    {
        // Active promotions get a usage limit of 100, inactive ones a null limit; the rule is
        // passed as a JSON string in ruleJson.
        const auto promotion = [](const char* id, const char* name, bool active, const char* end, const char* rule) {
            return Json{{"id", id},
                        {"name", name},
                        {"description", "Untuk semua pelanggan"},
                        {"active", active},
                        {"startAt", "2025-03-01T17:00:00.000Z"},
                        {"endAt", end},
                        {"usageCount", 3},
                        {"usageLimit", active ? Json(100) : Json(nullptr)},
                        {"ruleJson", rule}};
        };
        f.scriptList(QStringLiteral("/api/v1/commercial/promotions"),
                     {promotion("PROMO-1", "Diskon Gajian", true, "2099-01-01T17:00:00.000Z",
                                "{\"type\":\"PERCENTAGE\",\"minimumSpend\":50000,\"discountPercent\":10,"
                                "\"maxDiscountAmount\":25000}"),
                      promotion("PROMO-2", "Potongan Kopi", false, "2099-01-01T17:00:00.000Z",
                                "{\"type\":\"FIXED\",\"minimumSpend\":0,\"discountAmount\":5000}"),
                      promotion("PROMO-3", "Paket Susu", true, "2025-04-01T17:00:00.000Z",
                                "{\"type\":\"BUNDLE\",\"minimumSpend\":0,\"productIds\":[\"P-2\"],"
                                "\"bundleQuantity\":2,\"bundlePrice\":25000}")});
        // Stored locally as pending and never scripted on the server, so it reaches the promotion
        // list only through the cache.
        awaitTask(f.database.commercialCache().saveLocalPromotion(
            promotion("PROMO-4", "Happy Hour Sore", true, "2099-01-01T17:00:00.000Z",
                      "{\"type\":\"HAPPY_HOUR\",\"minimumSpend\":0,\"discountPercent\":15,"
                      "\"startTime\":\"16:00\",\"endTime\":\"19:00\"}"),
            QStringLiteral("pending")));
        // A null branch gives a null branch_name; each rule is valid from 2025-04-30 to
        // 2025-05-31, around the clock's date.
        const auto rule = [](const char* id, const char* status, const char* branch) {
            return Json{{"id", id},
                        {"productId", "P-1"},
                        {"product_name", "Kopi Bubuk"},
                        {"unitPrice", 15000},
                        {"branch_name", branch ? Json(branch) : Json(nullptr)},
                        {"customer_tier", "GOLD"},
                        {"minimumQuantity", 12},
                        {"validFrom", "2025-04-30T17:00:00.000Z"},
                        {"validUntil", "2025-05-31T17:00:00.000Z"},
                        {"status", status}};
        };
        f.scriptList(QStringLiteral("/api/v1/pricing/rules"),
                     {rule("RULE-1", "PENDING", nullptr), rule("RULE-2", "APPROVED", "Pusat"),
                      rule("RULE-3", "REJECTED", nullptr)});
        // The second reservation has only promotion_id, to show a card whose other fields are
        // missing.
        f.scriptList(QStringLiteral("/api/v1/commercial/promotions/reservations"),
                     {Json{{"transaction_id", "SALE-20250501-0001"},
                           {"promotion_id", "PROMO-1"},
                           {"actor_id", "USR-002"},
                           {"promotion_discount", 5000},
                           {"created_at", "2025-05-01T10:00:00Z"},
                           {"expires_at", "2025-05-02T10:00:00Z"}},
                      Json{{"promotion_id", "PROMO-2"}}});
    }

    // Reloads and selects the first batch, so a key press on the list acts on row 0.
    static void awaitLoad(CommercialFixture& f)
    {
        awaitTask(f.page->load());
        auto* list = f.page->findChild<QListView*>(QStringLiteral("batchList"));
        list->setCurrentIndex(list->model()->index(0, 0));
    }
};

TESSALY_TEST(CommercialScreenshotsTest)
#include "commercial_screenshots_test.moc"
