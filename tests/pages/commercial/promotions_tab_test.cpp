/*
 * Drives the promotions tab of the commercial management page through a CommercialFixture, which
 * supplies a scripted fake server, a fake clock, the local database and the captured notices.
 * Tests click and type into the real editor and list, then read what was posted, what the local
 * cache holds, the card text and the notices. Several tests feed the posted or stored record to
 * quoteCommercialPromotion, which ties the form to what checkout applies. Answers are scripted
 * before openPromotions, because opening the page reads the list.
 */
#include "commercial_fixture.h"

#include "core/row_json.h"
#include "core/timestamp.h"
#include "data/database/commercial_cache.h"
#include "domain/commercial_promotion_pricing.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/promotions_tab.h"
#include "pages/purchasing_stock/suggestion_field.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// requestsTo matches this exact path with any method; the switch uses a subpath, which is counted
// on its own.
const QString kPromotionsPath = QStringLiteral("/api/v1/commercial/promotions");

// Builds a promotion as the server lists it, with camelCase keys, UTC times and the rule as a JSON
// string. 17:00Z on 1 March is local midnight on 2 March at +07:00, which is the date the list
// shows. In the details, P-1 appears by name and P-9 as its bare id.
Json promotion(const QString& id, bool active = true)
{
    return Json{{"id", toStdString(id)},
                {"name", "Diskon Kopi"},
                {"description", "Semua kopi"},
                {"active", active},
                {"startAt", "2023-03-01T17:00:00.000Z"},
                {"endAt", "2099-01-01T17:00:00.000Z"},
                {"usageCount", 3},
                {"ruleJson",
                 "{\"type\":\"PERCENTAGE\",\"minimumSpend\":50000,\"discountPercent\":10,"
                 "\"productIds\":[\"P-1\",\"P-9\"],\"branchIds\":[\"BRANCH-001\"],"
                 "\"paymentMethods\":[]}"}};
}

// The page must be open before the tab exists, and index 1 of the tab bar selects promotions.
PromotionsTab* openPromotions(CommercialFixture& f)
{
    f.open();
    f.page->findChild<QTabBar*>(QStringLiteral("commercialTabs"))->setCurrentIndex(1);
    return f.page->findChild<PromotionsTab*>();
}

// Opens the editor, names the promotion, makes it a fixed discount of the amount and saves it.
void saveFixedPromotion(CommercialFixture& f, PromotionsTab* tab, const QString& amount)
{
    QTest::mouseClick(tab->addButton(), Qt::LeftButton);
    QDialog* editor = f.dialog(QStringLiteral("promotionEditor"));
    f.type(editor, QStringLiteral("promotionName"), QStringLiteral("Potongan Akhir Pekan"));
    // Index 1 is the fixed type, whose empty proposed amount the next line confirms before the
    // amount is typed.
    editor->findChild<QComboBox*>(QStringLiteral("promotionType"))->setCurrentIndex(1);
    QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("promotionAmount"))->text(), QString());
    f.type(editor, QStringLiteral("promotionAmount"), amount);
    f.press(editor, QStringLiteral("promotionEditorSave"));
}

// Builds one unit of P-1 at the given price, which is enough to clear a minimum of 0.
QList<CartItem> cartOf(qint64 amount)
{
    CartItem line;
    line.product.id = QStringLiteral("P-1");
    line.product.price = amount;
    line.quantity = 1;
    return {line};
}

// Returns the local promotion cache in its database column names, such as sync_status; awaitTask
// blocks until the query ends.
QList<Json> localPromotionRows(CommercialFixture& f)
{
    QList<Json> rows;
    for (const Row& row : awaitTask(f.database.commercialCache().localPromotions()))
        rows.append(rowToJson(row));
    return rows;
}

}  // namespace

class PromotionsTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSavedPromotionIsSentInTheFormTheCheckoutReads()
    {
        CommercialFixture f;
        f.server.script("POST", kPromotionsPath, FakeAnswer::json(200, "{\"ok\":true}"));
        PromotionsTab* tab = openPromotions(f);
        // '5.000' reaches the server as 5000, and the fixture's branch fills branchIds.
        saveFixedPromotion(f, tab, QStringLiteral("5.000"));
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Promosi dibuat"}));
        const QList<FakeRequest> posted = f.postsTo(kPromotionsPath);
        QCOMPARE(posted.size(), 1);
        const Json record = posted.first().bodyJson();
        // The id is made on the device with a PROMO- prefix.
        QVERIFY(jsonText(record["id"]).startsWith(QStringLiteral("PROMO-")));
        QCOMPARE(jsonText(record["ruleJson"]),
                 QStringLiteral("{\"type\":\"FIXED\",\"minimumSpend\":0,\"discountAmount\":5000,"
                                "\"branchIds\":[\"BRANCH-001\"],\"paymentMethods\":[],\"stackable\":false}"));
        // The checkout reads the record as the server lists it.
        const auto quote = quoteCommercialPromotion(f.clock.now(), QStringLiteral("BRANCH-001"), cartOf(20000),
                                                    QStringLiteral("TUNAI"), {record});
        // A 20000 cart paid by TUNAI gets the full 5000 off, because the minimum is 0 and no
        // payment method is required.
        QVERIFY(quote);
        QCOMPARE(quote->discount, 5000);
    }

    void offlineThePromotionWaitsOnTheDeviceAndIsNotApplied()
    {
        CommercialFixture f;
        // A 503 is treated as being offline, so the promotion is kept locally instead of being
        // reported as refused.
        f.server.script("POST", kPromotionsPath, FakeAnswer::reply(503));
        PromotionsTab* tab = openPromotions(f);
        saveFixedPromotion(f, tab, QStringLiteral("5000"));
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Promosi disimpan di perangkat; menunggu sinkronisasi"}));
        QCOMPARE(f.page->state().promotions.size(), 1);
        // The card marks the local copy on its first line and disables its switch, which is button
        // 1.
        const CommercialCard card = tab->model()->cardAt(0);
        QVERIFY2(
            card.subtitle.split(QLatin1Char('\n')).at(0).endsWith(QStringLiteral(" · lokal, menunggu sinkronisasi")),
            qPrintable(card.subtitle));
        QCOMPARE(card.buttons.at(1).name, QStringLiteral("switch"));
        QVERIFY(!card.buttons.at(1).enabled);
        const QList<Json> stored = localPromotionRows(f);
        QCOMPARE(jsonText(stored.first()["sync_status"]), QStringLiteral("pending"));
        // A pending row is not applied at checkout, even though its rule matches this cart.
        QVERIFY(!quoteCommercialPromotion(f.clock.now(), QStringLiteral("BRANCH-001"), cartOf(20000),
                                          QStringLiteral("TUNAI"), stored));
    }

    // Refusals with status 400, 403 or 422 keep nothing on the device, unlike a 503.
    void aRefusalIsOnlyTold_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("400") << 400;
        QTest::newRow("403") << 403;
        QTest::newRow("422") << 422;
    }
    void aRefusalIsOnlyTold()
    {
        QFETCH(int, status);
        CommercialFixture f;
        f.server.script("POST", kPromotionsPath, FakeAnswer::reply(status));
        PromotionsTab* tab = openPromotions(f);
        // reads counts the list requests made while opening, so the last comparison allows just
        // the one POST and no retry.
        const qsizetype reads = f.server.requestsTo(kPromotionsPath).size();
        saveFixedPromotion(f, tab, QStringLiteral("5000"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        // The notice is an error, not the created message or the stored-on-device message.
        QVERIFY(!f.actions.notices.first().startsWith(QStringLiteral("Promosi")));
        QVERIFY(localPromotionRows(f).isEmpty());
        QCOMPARE(f.server.requestsTo(kPromotionsPath).size(), reads + 1);
    }

    void theEditorShowsTheProductErrorAndTheLastFormError()
    {
        CommercialFixture f;
        PromotionsTab* tab = openPromotions(f);
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        QDialog* editor = f.dialog(QStringLiteral("promotionEditor"));
        // Index 2 is a type that needs a product. With none chosen, only the product label
        // appears, and the dialog stays open.
        editor->findChild<QComboBox*>(QStringLiteral("promotionType"))->setCurrentIndex(2);
        f.press(editor, QStringLiteral("promotionEditorSave"));
        auto* productError = editor->findChild<QLabel*>(QStringLiteral("promotionProductError"));
        QCOMPARE(productError->text(), QStringLiteral("Pilih produk untuk promosi"));
        QVERIFY(productError->isVisible());
        QVERIFY(!editor->findChild<QLabel*>(QStringLiteral("promotionEditorError"))->isVisible());
        QVERIFY(editor->isVisible());

        // Index 0 needs no product, so the bad minimum now reaches the form error label instead.
        editor->findChild<QComboBox*>(QStringLiteral("promotionType"))->setCurrentIndex(0);
        f.type(editor, QStringLiteral("promotionMinimum"), QStringLiteral("50rb"));
        f.press(editor, QStringLiteral("promotionEditorSave"));
        auto* formError = editor->findChild<QLabel*>(QStringLiteral("promotionEditorError"));
        QCOMPARE(formError->text(), QStringLiteral("Minimum belanja tidak valid"));
        QVERIFY(formError->isVisible());
        QVERIFY(editor->isVisible());
        // Cancelling closes the editor without posting anything.
        f.press(editor, QStringLiteral("promotionEditorCancel"));
        EVENTUALLY_VERIFY(!f.shownDialog(QStringLiteral("promotionEditor")));
        QVERIFY(f.postsTo(kPromotionsPath).isEmpty());
    }

    void enterSavesAndEscapeCancels()
    {
        CommercialFixture f;
        f.server.script("POST", kPromotionsPath, FakeAnswer::json(200, "{}"));
        PromotionsTab* tab = openPromotions(f);
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        QDialog* editor = f.dialog(QStringLiteral("promotionEditor"));
        // Escape closes the editor without saving.
        QTest::keyClick(editor, Qt::Key_Escape);
        EVENTUALLY_VERIFY(!f.shownDialog(QStringLiteral("promotionEditor")));

        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        editor = f.dialog(QStringLiteral("promotionEditor"));
        auto* name = editor->findChild<QLineEdit*>(QStringLiteral("promotionName"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Diskon Gajian"));
        // Return in the name field saves, since the default type and its proposed amount pass the
        // check with only a name typed.
        QTest::keyClick(name, Qt::Key_Return);
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Promosi dibuat"}));
        const QList<FakeRequest> posted = f.postsTo(kPromotionsPath);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(jsonText(posted.first().bodyJson()["name"]), QStringLiteral("Diskon Gajian"));
    }

    void enterOnTheProductSuggestionsOnlyPicks()
    {
        CommercialFixture f;
        PromotionsTab* tab = openPromotions(f);
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        QDialog* editor = f.dialog(QStringLiteral("promotionEditor"));
        f.type(editor, QStringLiteral("promotionName"), QStringLiteral("Gratis Susu"));
        editor->findChild<QComboBox*>(QStringLiteral("promotionType"))->setCurrentIndex(2);
        auto* product = editor->findChild<QLineEdit*>(QStringLiteral("promotionProductInput"));
        product->setFocus();
        QTest::keyClicks(product, QStringLiteral("susu"));
        QVERIFY(editor->findChild<SuggestionField*>(QStringLiteral("promotionProduct"))->suggestionList()->isVisible());
        // While the suggestion list is open, Return picks the suggestion 'Susu UHT' and does not
        // submit the editor.
        QTest::keyClick(product, Qt::Key_Return);
        QCOMPARE(product->text(), QStringLiteral("Susu UHT"));
        QVERIFY(editor->isVisible());
        QVERIFY(f.postsTo(kPromotionsPath).isEmpty());
    }

    // Rows use the cache's snake_case columns, and an empty start or end becomes null, meaning an
    // open bound. The fake clock's now lies after 2023-01-01 and before 2099. The rows show
    // precedence: the switched-off message wins over a start that is still in the future.
    void theStateTextFollowsTheSwitchAndThePeriod_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("state");
        const QString percent = QStringLiteral("{\"minimumSpend\":50000,\"discountPercent\":10}");
        QTest::newRow("in force, percent")
            << true << "2020-01-01T00:00:00Z"
            << "2099-01-01T00:00:00Z" << percent << "Diterapkan jika belanja minimal Rp50.000 · diskon 10%";
        // A minimumSpend given as a string is still read as 25000, and a fixed rule adds no
        // percent part.
        QTest::newRow("in force, fixed") << true << ""
                                         << ""
                                         << "{\"minimumSpend\":\"25000\",\"discountAmount\":5000}"
                                         << "Diterapkan jika belanja minimal Rp25.000";
        QTest::newRow("not started") << true << "2099-01-01T00:00:00Z"
                                     << "" << percent << "Belum berlaku";
        QTest::newRow("ended") << true << ""
                               << "2023-01-01T00:00:00Z" << percent << "Ditolak: periode berakhir";
        QTest::newRow("switched off") << false << "2099-01-01T00:00:00Z"
                                      << "" << percent << "Ditolak: promosi dinonaktifkan";
        // Text that is not JSON is shown as if the rule set nothing, giving a minimum of Rp0 and
        // no discount part.
        QTest::newRow("unreadable rule") << true << ""
                                         << ""
                                         << "{no json"
                                         << "Diterapkan jika belanja minimal Rp0";
    }
    void theStateTextFollowsTheSwitchAndThePeriod()
    {
        QFETCH(bool, active);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, rule);
        QFETCH(QString, state);
        FakeClock clock;
        Json row{{"id", "PROMO-1"}, {"name", "A"}, {"active", active}, {"rule_json", toStdString(rule)}};
        row["start_at"] = start.isEmpty() ? Json(nullptr) : Json(toStdString(start));
        row["end_at"] = end.isEmpty() ? Json(nullptr) : Json(toStdString(end));
        // cardOf is static, so a bare row and a time test the text without the page. With false as
        // the last argument the switch stays enabled, unlike on the pending card above.
        const CommercialCard card = PromotionsTab::cardOf(row, clock.now(), false);
        QCOMPARE(card.subtitle.split(QLatin1Char('\n')).at(0), state);
        QVERIFY(card.buttons.at(1).enabled);
    }

    void theListAndTheDetailsShowTheLocalDaysAndTheUse()
    {
        CommercialFixture f;
        f.scriptList(kPromotionsPath, {promotion(QStringLiteral("PROMO-1"))});
        PromotionsTab* tab = openPromotions(f);
        // The subtitle has three lines: description, state, then the local period with usageCount.
        const CommercialCard card = tab->model()->cardAt(0);
        // A start at local midnight of 2 March, stored in UTC on 1 March.
        QCOMPARE(card.subtitle, QStringLiteral("Semua kopi\nDiterapkan jika belanja minimal Rp50.000 · diskon 10%\n"
                                               "2023-03-02 – 2099-01-01 · dipakai 3"));
        // A click 30 px inside the first card's rectangle opens its details dialog.
        QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {},
                          tab->list()->visualRect(tab->model()->index(0)).topLeft() + QPoint(30, 30));
        QDialog* details = f.dialog(QStringLiteral("promotionDetails"));
        // The details list the discount, products by name or bare id, the branch by name, usage
        // against no limit, and the active status.
        QCOMPARE(details->findChild<QPlainTextEdit*>()->toPlainText(),
                 QStringLiteral("Semua kopi\n\nDiskon 10%\n\nProduk: Kopi Bubuk, P-9\n\nCabang: Pusat\n\n"
                                "Pembayaran: Semua metode\n\nMinimum belanja: Rp50.000\n\n"
                                "Periode: 2023-03-02 – 2099-01-01\n\nPemakaian: 3 / Tanpa batas\n\nStatus: Aktif"));
        f.press(details, QStringLiteral("promotionDetailsClose"));
    }

    void theDetailsOfAnUnreadableRule()
    {
        // '[1]' parses but is not an object, so the rule counts as unavailable. Every other field
        // falls back: all products, branches and methods, Rp0, '-' for each missing date, usage 0
        // of the row's limit of 5, and the pending status.
        const Json row{{"name", "A"}, {"rule_json", "[1]"}, {"usage_limit", 5}, {"sync_status", "pending"}};
        QCOMPARE(PromotionsTab::detailsText(row, Json::object(), {}, {}),
                 QStringLiteral("Aturan promo tidak tersedia\n\nProduk: Semua produk\n\nCabang: Semua cabang\n\n"
                                "Pembayaran: Semua metode\n\nMinimum belanja: Rp0\n\nPeriode: - – -\n\n"
                                "Pemakaian: 0 / 5\n\nStatus: Menunggu sinkronisasi ke server"));
    }

    // The notice follows the list read after the switch, not the switch's own reply.
    void theSwitchAsksTheServerAndReadsItsList_data()
    {
        QTest::addColumn<bool>("listedActive");
        QTest::addColumn<QString>("notice");
        QTest::newRow("confirmed") << false << "Promo dinonaktifkan di server";
        QTest::newRow("the list disagrees")
            << true << "Status promo berubah di server. Periksa daftar sebelum melanjutkan.";
    }
    void theSwitchAsksTheServerAndReadsItsList()
    {
        QFETCH(bool, listedActive);
        QFETCH(QString, notice);
        CommercialFixture f;
        // Two GET answers are served in order: the first when the page opens, the second for the
        // read after the switch.
        f.server.script(
            "GET", kPromotionsPath,
            QList<FakeAnswer>{FakeAnswer::json(200, CommercialFixture::listOf({promotion("PROMO-1")})),
                              FakeAnswer::json(200, CommercialFixture::listOf({promotion("PROMO-1", listedActive)}))});
        const QString switchPath = kPromotionsPath + QStringLiteral("/PROMO-1/active");
        f.server.script("POST", switchPath, FakeAnswer::json(200, "{}"));
        PromotionsTab* tab = openPromotions(f);
        tab->list()->setFocus();
        tab->list()->setCurrentIndex(tab->model()->index(0));
        // Space on the focused current card presses its switch, which asks to turn the active
        // promotion off.
        QTest::keyClick(tab->list(), Qt::Key_Space);
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({notice}));
        QCOMPARE(f.server.requestsTo(switchPath).size(), 1);
        QCOMPARE(toJsonText(f.server.requestsTo(switchPath).first().bodyJson()), QStringLiteral("{\"active\":false}"));
        QVERIFY(!f.page->state().togglingPromotion);
        // These are the two GETs, one before and one after the switch; the POST goes to the
        // subpath and is not counted here.
        QCOMPARE(f.server.requestsTo(kPromotionsPath).size(), 2);
    }

    void aSwitchThatFailsIsToldAndNeverQueued()
    {
        CommercialFixture f;
        f.scriptList(kPromotionsPath, {promotion(QStringLiteral("PROMO-1"))});
        // A 503 on the switch is only reported, unlike a 503 when creating, which keeps a local
        // copy.
        f.server.script("POST", kPromotionsPath + QStringLiteral("/PROMO-1/active"), FakeAnswer::reply(503));
        PromotionsTab* tab = openPromotions(f);
        f.clickCardButton(tab->list(), 0, QStringLiteral("switch"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        QVERIFY(!f.page->state().togglingPromotion);
        // sync_queue stays empty, so a failed switch is not queued for later sending.
        QCOMPARE(f.query(QStringLiteral("SELECT COUNT(*) AS n FROM sync_queue")).first().integer(QStringLiteral("n")),
                 0);
    }
};

// Registers the class with the suite, and the .moc include follows for the Q_OBJECT class declared
// here.
TESSALY_TEST(PromotionsTabTest)
#include "promotions_tab_test.moc"
