/*
 * Tests the commercial management page against the fake central server. It checks which tabs and
 * reads each role gets, how the page falls back to its local cache when reads or storing fail, and
 * how it reads server rows of unexpected types. It also covers how overlapping loads, a reload
 * after a write, keys and the retry button run the load. Each test builds a CommercialFixture,
 * scripts server answers or cache rows before the page is made, then checks tabs, banner, page
 * state and the requests the server received.
 */
#include "commercial_fixture.h"

#include "core/timestamp.h"
#include "data/database/commercial_cache.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A server batch row for branch BRANCH-001 and product P-1; tests that need several batches vary
// only the id, lot number and quantity.
Json batch(const char* id, const char* number, double quantity = 10)
{
    return Json{{"id", id},
                {"branchId", "BRANCH-001"},
                {"productId", "P-1"},
                {"product_name", "Kopi Bubuk"},
                {"batchNumber", number},
                {"quantity", quantity},
                {"expiresAt", "2030-01-01"}};
}

// Reads the visible tab titles in order; Qt tab text doubles a literal ampersand so it isn't taken
// as a mnemonic, so "Batch && Kedaluwarsa" is turned back into "Batch & Kedaluwarsa" before
// comparing.
QStringList tabTitles(CommercialManagementPage* page)
{
    auto* tabs = page->findChild<QTabBar*>(QStringLiteral("commercialTabs"));
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
    return titles;
}

// The banner's text, or an empty string while the banner is hidden relative to the page, so an
// empty result means no failure is being reported.
QString bannerOf(CommercialManagementPage* page)
{
    auto* banner = page->findChild<QWidget*>(QStringLiteral("commercialBanner"));
    return banner->isVisibleTo(page) ? page->findChild<QLabel*>(QStringLiteral("commercialBannerText"))->text()
                                     : QString();
}

}  // namespace

class CommercialPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The default role has full access: five tabs, exactly one request to each of the five read
    // paths, and no banner when every scripted read answers empty.
    void fullAccessShowsFiveTabsAndReadsAllFive()
    {
        CommercialFixture f;
        f.open();
        QCOMPARE(tabTitles(f.page),
                 QStringList({"Loyalitas", "Promosi", "Harga", "Reservasi Promo", "Batch & Kedaluwarsa"}));
        for (const char* path : {"/api/v1/commercial/loyalty/accounts", "/api/v1/commercial/promotions",
                                 "/api/v1/commercial/promotions/reservations", "/api/v1/commercial/inventory-batches",
                                 "/api/v1/pricing/rules"})
            QCOMPARE(f.server.requestsTo(QString::fromUtf8(path)).size(), 1);
        QCOMPARE(bannerOf(f.page), QString());
    }

    // Seeds the local cache and scripts loyalty rows before opening as "kasir", so the test can
    // show the loyalty answer is never read and the seeded caches are neither cleared nor
    // overwritten.
    void withoutFullAccessOnlyBatchesAreReadAndCachesStay()
    {
        CommercialFixture f(QStringLiteral("kasir"));
        CommercialCache cache = f.database.commercialCache();
        awaitTask(cache.saveLocalLoyaltyState(QStringLiteral("C-1"), 70, true));
        awaitTask(cache.saveLocalPricingRule(Json{{"id", "PR-1"}, {"unitPrice", 900}}, QStringLiteral("synced")));
        awaitTask(cache.saveLocalPromotion(Json{{"id", "PROMO-1"}, {"name", "Hemat"}}, QStringLiteral("synced")));
        f.scriptList(kLoyaltyPath, {Json{{"customer_id", "C-1"}, {"balance", 5}}});
        f.scriptList(kBatchesPath, {batch("B-1", "LOT-1")});
        f.open();

        QCOMPARE(tabTitles(f.page), QStringList({"Batch & Kedaluwarsa"}));
        QStringList read;
        for (const FakeRequest& request : f.server.requestsBesidesHealthChecks())
            read << request.path();
        // Health checks are excluded, so the batch list must be the only request the page sent.
        QCOMPARE(read, QStringList({kBatchesPath}));
        QCOMPARE(f.page->state().batches.size(), 1);
        const QList<Row> states = awaitTask(cache.localLoyaltyStates());
        QCOMPARE(states.size(), 1);
        // Still 70 from the cache, not 5 from the scripted server row.
        QCOMPARE(states.first().integer(QStringLiteral("points")), 70);
        QCOMPARE(awaitTask(cache.localPricingRules()).size(), 1);
        QCOMPARE(awaitTask(cache.localPromotions()).size(), 1);
    }

    void onlyTheBatchReadFailingShowsTheLocalBatches()
    {
        CommercialFixture f;
        awaitTask(
            f.database.commercialCache().saveLocalInventoryBatch(batch("B-LOCAL", "LOT-9"), QStringLiteral("pending")));
        f.server.script("GET", kBatchesPath, FakeAnswer::reply(503));
        f.open();
        QCOMPARE(bannerOf(f.page), QStringLiteral("Gagal memuat batch; data lokal tetap tersedia"));
        QCOMPARE(f.page->state().batches.size(), 1);
        QVERIFY(f.batchCard(0).title.endsWith(QStringLiteral(" · Penyesuaian tertunda")));
    }

    // The first open succeeds with one loyalty account, then every path is scripted to fail and
    // the load is run again, so the banner lists all five failures while the earlier account stays
    // in state.
    void everyReadFailingKeepsTheLoyaltyListAndNamesAllFive()
    {
        CommercialFixture f;
        f.scriptList(kLoyaltyPath, {Json{{"customer_id", "C-1"}, {"customer_name", "Budi"}, {"balance", 5}}});
        f.open();
        for (const char* path : {"/api/v1/commercial/loyalty/accounts", "/api/v1/commercial/promotions",
                                 "/api/v1/commercial/promotions/reservations", "/api/v1/commercial/inventory-batches",
                                 "/api/v1/pricing/rules"})
            f.server.script("GET", QString::fromUtf8(path), FakeAnswer::reply(503));
        awaitTask(f.page->load());
        const QString banner = bannerOf(f.page);
        QVERIFY2(banner.startsWith(QStringLiteral("Gagal memuat ")) &&
                     banner.endsWith(QStringLiteral("; data lokal tetap tersedia")),
                 qPrintable(banner));
        // Strips the 13 characters of "Gagal memuat " and the 27 of "; data lokal tetap tersedia";
        // the names are sorted because the banner's order isn't checked.
        QStringList names = banner.mid(13, banner.size() - 13 - 27).split(QStringLiteral(", "));
        names.sort();
        QCOMPARE(names, QStringList({"batch", "harga", "loyalitas", "promosi", "reservasi promosi"}));
        QCOMPARE(f.page->state().loyaltyAccounts.size(), 1);
    }

    // The reads all succeed, but storing the duplicate batch id fails, which switches the whole
    // page to local data: the banner says so and the loyalty card comes from the added customer,
    // marked as local, with its 1200 points.
    void aFailureWhileStoringSwitchesToTheLocalData()
    {
        CommercialFixture f;
        f.addCustomer(QStringLiteral("C-1"), QStringLiteral("Budi"), 1200);
        // Two batches with one id cannot both be stored.
        f.scriptList(kBatchesPath, {batch("B-1", "LOT-1"), batch("B-1", "LOT-2")});
        f.open();
        QCOMPARE(bannerOf(f.page), QStringLiteral("Server offline · menampilkan data lokal"));
        QCOMPARE(f.page->state().loyaltyAccounts.size(), 1);
        QCOMPARE(f.loyaltyCard(0).subtitle, QStringLiteral("0812 · SILVER · Belum menyetujui · data lokal"));
        QCOMPARE(f.loyaltyCard(0).trailing, QStringLiteral("1200 poin"));
    }

    // Mixed field spellings and wrong value types must be stored or shown without a banner.
    void serverRowsOfOtherKindsAreReadNeverACrash()
    {
        CommercialFixture f;
        f.scriptList(kLoyaltyPath, {Json{{"customerId", 42}, {"points", "1200"}, {"loyaltyConsent", true}},
                                    Json{{"customer_id", nullptr}, {"balance", 9}},
                                    Json{{"customer_id", "C-2"}, {"balance", 12.9}, {"loyalty_consent", "true"}},
                                    Json{{"customer_id", "C-3"}, {"balance", Json::array()}}});
        f.scriptList(kBatchesPath, {Json{{"id", 7}, {"quantity", "2.5"}, {"expires_at", Json::object()}}});
        f.open();
        QCOMPARE(bannerOf(f.page), QString());
        const QList<Row> states = awaitTask(f.database.commercialCache().localLoyaltyStates());
        QStringList stored;
        for (const Row& state : states)
            stored << QStringLiteral("%1:%2:%3")
                          .arg(state.text(QStringLiteral("customer_id")))
                          .arg(state.integer(QStringLiteral("points")))
                          .arg(state.integer(QStringLiteral("consent")));
        stored.sort();
        // Id 42 and points "1200" read as 42 and 1200, consent true as 1; 12.9 becomes 12, consent
        // "true" becomes 0, an array balance becomes 0; the row with a null id is not stored.
        QCOMPARE(stored, QStringList({"42:1200:1", "C-2:12:0", "C-3:0:0"}));
        QCOMPARE(f.batchCard(0).trailing, QStringLiteral("2.5"));
    }

    void aLoadAskedWhileOneRunsIsDropped()
    {
        CommercialFixture f;
        f.server.script("GET", kBatchesPath, FakeAnswer::json(200, "[]"));
        // The constructor starts the first load itself, so loading is already true before load()
        // is called again.
        f.page = new CommercialManagementPage(*f.workspace, f.actions);
        QVERIFY(f.page->state().loading);
        awaitTask(f.page->load());
        f.waitForLoad();
        // The second load() was dropped while the first ran, so the batch path was asked only
        // once.
        QCOMPARE(f.server.requestsTo(kBatchesPath).size(), 1);
    }

    void aPageClosedWhileReadingItsCacheAsksTheServerNothingMore()
    {
        CommercialFixture f;
        f.page = new CommercialManagementPage(*f.workspace, f.actions);
        // Deleting the page right after construction, while its first load is still reading the
        // local cache.
        delete std::exchange(f.page, nullptr);
        // The database answers in turn, so this read ends after the page's cached promotions were read.
        awaitTask(f.database.run([](Connection& connection) { return connection.query(QStringLiteral("SELECT 1")); }));
        QCoreApplication::processEvents();
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/commercial/promotions")).isEmpty());
    }

    // reloadAfterWrite during the constructor's load must queue one more load: the first answer is
    // empty, the second holds one batch, and loading must end false.
    void aWritesReloadRunsOnceMoreAfterTheRunningLoad()
    {
        CommercialFixture f;
        f.server.script("GET", kBatchesPath,
                        QList<FakeAnswer>{FakeAnswer::json(200, "[]"),
                                          FakeAnswer::json(200, CommercialFixture::listOf({batch("B-1", "LOT-1")}))});
        f.page = new CommercialManagementPage(*f.workspace, f.actions);
        QVERIFY(f.page->state().loading);
        QVERIFY(awaitTask(CommercialManagementPage::reloadAfterWrite(f.page)));
        QCOMPARE(f.server.requestsTo(kBatchesPath).size(), 2);
        QCOMPARE(f.page->state().batches.size(), 1);
        QVERIFY(!f.page->state().loading);
    }

    void keysChangeTabsAndRunTheLoad()
    {
        CommercialFixture f;
        f.open();
        QApplication::setActiveWindow(&f.window);
        f.page->setFocus();
        auto* tabs = f.page->findChild<QTabBar*>(QStringLiteral("commercialTabs"));
        // Ctrl+Tab moves both the tab bar and the stacked views to index 1; F5 then runs the load
        // again, making two batch requests in all.
        QTest::keyClick(f.page, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(f.page->findChild<QStackedWidget*>(QStringLiteral("commercialViews"))->currentIndex(), 1);
        QTest::keyClick(f.page, Qt::Key_F5);
        f.waitForLoad();
        EVENTUALLY_COMPARE(f.server.requestsTo(kBatchesPath).size(), 2);
    }

    void theRetryButtonRunsTheLoadAndASuccessClearsTheBanner()
    {
        CommercialFixture f;
        // The first batch read fails so the banner shows; the second answers empty, so after the
        // retry click the banner must clear.
        f.server.script("GET", kBatchesPath, QList<FakeAnswer>{FakeAnswer::reply(503), FakeAnswer::json(200, "[]")});
        f.open();
        QVERIFY(!bannerOf(f.page).isEmpty());
        QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("commercialRetry")), Qt::LeftButton);
        EVENTUALLY_COMPARE(f.server.requestsTo(kBatchesPath).size(), 2);
        f.waitForLoad();
        QCOMPARE(bannerOf(f.page), QString());
    }
};

TESSALY_TEST(CommercialPageTest)
#include "commercial_page_test.moc"
