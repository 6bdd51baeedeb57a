/*
 * Runs whole checkouts against a fake server, a fake clock and a real database, with scripted
 * dialogs answering for the cashier. The tests cover pricing waits that time out and guards that
 * stop a run before it starts. They also cover cart or branch changes during a run, manual
 * discount approval, promotion and voucher claims with their releases, refused recordings, a
 * recorded sale with its queued upload, and one click-through of the real dialogs. The helpers
 * script the pricing answers, build the real payment dialog to collect its label texts, and reduce
 * requests to "METHOD path".
 */
#include "checkout_run_support.h"
#include "checkout_test_support.h"
#include "core/json.h"
#include "data/database/commercial_cache.h"
#include "data/database/settings_store.h"
#include "pages/selling/checkout_amounts.h"
#include "pages/selling/payment_dialog.h"
#include "pages/selling/payment_method_panel.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kPromotions = QStringLiteral("/api/v1/commercial/promotions");
const QString kPrices = QStringLiteral("/api/v1/pricing/resolve");
const QString kPromotionClaims = QStringLiteral("/api/v1/sync/sales/promotion-reservations");
const QString kVoucherClaims = QStringLiteral("/api/v1/sync/sales/voucher-reservations");
const QString kCartChanged =
    QStringLiteral("Keranjang berubah. Buka kembali pembayaran untuk memeriksa harga terbaru.");
// The claim-failure notice is matched with startsWith, so more text may follow it.
const QString kClaimFailed =
    QStringLiteral("Promo atau voucher tidak dapat diklaim. Periksa koneksi dan ulangi pembayaran. ");

QByteArray promotionList(qint64 discount)
{
    // The list holds one fixed promotion "PR-5" with the given discount.
    return QByteArray::fromStdString(Json::array({fixedPromotion(QStringLiteral("PR-5"), discount)}).dump());
}

QByteArray price(qint64 value)
{
    return QByteArray::fromStdString(Json{{"effectivePrice", value}}.dump());
}

// A server that answers the promotions (none unless given) and prices every line at `unitPrice`.
void answerPricing(CheckoutFixture& f, qint64 unitPrice, const QByteArray& promotions = "[]")
{
    f.server.script("GET", kPromotions, FakeAnswer::json(200, promotions));
    // One script answers every price request, so every cart line resolves to the same unit price.
    f.server.script("GET", kPrices, FakeAnswer::json(200, price(unitPrice)));
}

// Every text the real payment dialog shows for the working values.
QStringList paymentDialogTexts(CheckoutFixture& f, CheckoutValues& values)
{
    QWidget window;
    window.resize(1366, 768);
    // The dialog is built over a sized window but never shown. findChildren still finds every
    // QLabel, hidden ones included.
    PaymentDialog dialog(&window, values, paymentDialogContext(*f.workspace));
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// "METHOD path" of every request below the path, the sale's id in a path shown as "<id>".
QStringList requestsBelow(CheckoutFixture& f, const QString& path)
{
    QStringList requests;
    for (const FakeRequest& request : f.server.requests()) {
        if (!request.path().startsWith(path))
            continue;
        const QString rest = request.path().mid(path.size());
        // Any path text beyond the given prefix is replaced by "/<id>", so expected lists need not
        // know the generated sale id.
        requests.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + path +
                        (rest.isEmpty() ? QString() : QStringLiteral("/<id>")));
    }
    return requests;
}

// The payload of the sale's upload row.
Json uploadedSale(CheckoutFixture& f)
{
    // Expects exactly one queued sale upload; with none, text returns an empty string to parse.
    return parseJson(f.text(QStringLiteral("SELECT payload FROM sync_queue WHERE endpoint = '/api/v1/sync/sales'")));
}

bool paysWithVoucher(CheckoutValues& values)
{
    values.update([](CheckoutState& state) {
        state.voucherCode = QStringLiteral("HEMAT5");
        state.voucherDiscount = 5000;
    });
    // The voucher is applied before paying in cash, so the checkout has a voucher to claim.
    return payInCash(values);
}

}  // namespace

class CheckoutRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aServerThatNeverAnswersHoldsTheDialogBackEightSecondsAtMost()
    {
        CheckoutFixture f;
        // A cached promotion exists, but the payment dialog must not use it when the server cannot
        // be reached.
        awaitTask(CommercialCache(f.database).cachePromotions({fixedPromotion(QStringLiteral("PR-OLD"), 3000)}));
        f.server.script("GET", kPromotions, FakeAnswer::stall());
        f.server.script("GET", kPrices, FakeAnswer::stall());
        QStringList shownTexts;
        f.script.pay = [&](CheckoutValues& values) {
            shownTexts = paymentDialogTexts(f, values);
            return payInCash(values);
        };
        auto running = f.start();
        QVERIFY(f.workspace->data().checkoutInProgress);
        // The promotions request gets three seconds: at 2,999 ms no dialog has opened and no price
        // request has gone out.
        f.advance(2999ms);
        QCOMPARE(f.script.paymentStates.size(), 0);
        f.advance(1ms);
        // Only once the promotions wait runs out at 3,000 ms is the price request sent.
        EVENTUALLY_VERIFY(f.server.requestsTo(kPrices).size() == 1);
        // The price request gets five more seconds, so the dialog opens exactly 8,000 ms after the
        // start.
        f.advance(4999ms);
        QCOMPARE(f.script.paymentStates.size(), 0);
        f.advance(1ms);
        awaitTask(std::move(running));

        QCOMPARE(f.script.paymentStates.size(), 1);
        const CheckoutState& shown = f.script.paymentStates.first();
        QVERIFY(!shown.promotionsAvailable);
        QVERIFY(shown.pricesUnavailable);
        QVERIFY(shownTexts.contains(QStringLiteral("Promosi tidak tersedia saat server tidak dapat dihubungi.")));
        QVERIFY(shownTexts.contains(QStringLiteral("Harga khusus belum dapat diperiksa. Harga keranjang digunakan.")));
        // Recorded at the cart's prices without the cached promotion.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 1);
        // The sale keeps the cart price of 10,000 and no discount from the stale cached promotion.
        QCOMPARE(f.count(QStringLiteral("SELECT unit_price FROM sale_items")), 10000);
        QCOMPARE(f.count(QStringLiteral("SELECT discount FROM sales_history")), 0);
        QCOMPARE(f.actions->notices.last(), QStringLiteral("Pembayaran Tunai berhasil"));
        QVERIFY(!f.workspace->data().checkoutInProgress);
    }

    void guards_data()
    {
        QTest::addColumn<QString>("guard");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("no active branch")
            << "branch" << QStringList{QStringLiteral("Pilih cabang aktif sebelum mencatat penjualan.")};
        QTest::newRow("unpriced product")
            << "price"
            << QStringList{QStringLiteral(
                   "Harga jual Gula belum diatur. Hapus dari keranjang atau atur harga di menu Produk.")};
        QTest::newRow("empty cart") << "empty" << QStringList{};
    }

    void guards()
    {
        QFETCH(QString, guard);
        QFETCH(QStringList, notices);
        CheckoutFixture f;
        if (guard == QLatin1String("branch")) {
            // "BRANCH-XX" is a branch id the fixture does not treat as active.
            f.workspace->update([](WorkspaceData& data) { data.activeBranchId = QStringLiteral("BRANCH-XX"); });
        } else if (guard == QLatin1String("price")) {
            Product unpriced = f.workspace->data().productList.first();
            unpriced.id = QStringLiteral("P2");
            unpriced.name = QStringLiteral("Gula");
            unpriced.price = 0;
            // A second product priced at 0 joins the valid line, and the run must refuse to start.
            f.workspace->updateCart([&unpriced](Cart& cart) { cart.add(unpriced); });
        } else {
            f.workspace->updateCart([](Cart& cart) { cart.clear(); });
        }
        f.run();
        // An empty cart stops the run without any notice, unlike the other two guards.
        QCOMPARE(f.actions->notices, notices);
        QVERIFY(f.script.paymentStates.isEmpty());
        // No guard may let any request reach the server, pricing included.
        QCOMPARE(f.checkoutRequests(true), QStringList{});
        QVERIFY(!f.workspace->data().checkoutInProgress);
    }

    void aSecondPressDuringARunIsIgnored()
    {
        CheckoutFixture f;
        f.server.script("GET", kPromotions, FakeAnswer::stall());
        f.script.pay = [](CheckoutValues&) { return false; };
        auto first = f.start();
        // While the first run waits on its stalled promotions, this second start returns at once,
        // so run() does not block.
        f.run();
        EVENTUALLY_COMPARE(f.server.requestsTo(kPromotions).size(), 1);
        // Three seconds end the promotions wait. The price request is unscripted and answers at
        // once, and five more seconds let the rest settle.
        f.advance(3s);
        f.advance(5s);
        awaitTask(std::move(first));
        QCOMPARE(f.script.paymentStates.size(), 1);
        // The ignored second press must not send a second promotions request.
        QCOMPARE(f.server.requestsTo(kPromotions).size(), 1);
        QVERIFY(!f.workspace->data().checkoutInProgress);
    }

    void aChangedCartOrBranchEndsTheRun_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("cart while fetching") << "cart";
        QTest::newRow("branch while fetching") << "branch";
        QTest::newRow("cart while the dialogs are open") << "dialogs";
    }

    void aChangedCartOrBranchEndsTheRun()
    {
        QFETCH(QString, change);
        CheckoutFixture f;
        f.server.script("GET", kPromotions, FakeAnswer::json(200, "[]"));
        // Prices stall so the cart or branch can change while the run is still fetching.
        f.server.script("GET", kPrices, FakeAnswer::stall());
        const Product product = f.workspace->data().productList.first();
        const auto addOne = [&] { f.workspace->updateCart([&product](Cart& cart) { cart.add(product); }); };
        f.script.pay = paysWithVoucher;
        if (change == QLatin1String("dialogs"))
            f.script.onReview = addOne;
        auto running = f.start();
        EVENTUALLY_COMPARE(f.server.requestsTo(kPrices).size(), 1);
        if (change == QLatin1String("cart"))
            addOne();
        else if (change == QLatin1String("branch"))
            f.workspace->update([](WorkspaceData& data) { data.activeBranchId = QStringLiteral("BRANCH-XX"); });
        // Five seconds end the stalled price wait so the run can notice the change.
        f.advance(5s);
        awaitTask(std::move(running));
        QCOMPARE(f.actions->notices, QStringList{kCartChanged});
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 0);
        // Although a voucher was entered, no claim is sent once the cart has changed.
        QCOMPARE(f.checkoutRequests(), QStringList{});
        QVERIFY(!f.workspace->cart().isEmpty());
    }

    void backEndsTheRunAndKeepsTheCart()
    {
        CheckoutFixture f;
        answerPricing(f, 10000);
        // Declining the review ends the run quietly, leaving the cart as it was and sending no
        // claims.
        f.script.reviewConfirms = false;
        f.run();
        QCOMPARE(f.script.reviews.size(), 1);
        QVERIFY(f.actions->notices.isEmpty());
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=2.0")});
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 0);
        QCOMPARE(f.checkoutRequests(), QStringList{});
    }

    void aRepricedLineIsSoldAtTheServersPrice()
    {
        CheckoutFixture f;
        answerPricing(f, 9000);
        QStringList shownTexts;
        f.script.pay = [&](CheckoutValues& values) {
            shownTexts = paymentDialogTexts(f, values);
            return payInCash(values);
        };
        f.run();
        QVERIFY(!f.script.paymentStates.first().pricesUnavailable);
        QVERIFY(shownTexts.contains(QStringLiteral("Subtotal sudah memakai harga yang berlaku dari server.")));
        QCOMPARE(f.count(QStringLiteral("SELECT unit_price FROM sale_items")), 9000);
        // The price request names the product, the active branch and the cart quantity.
        QCOMPARE(f.server.requestsTo(kPrices).first().target,
                 QStringLiteral("/api/v1/pricing/resolve?productId=P1&branchId=BRANCH-001&quantity=2.0"));
    }

    void theApprovalWeighsTheManualDiscountOnThePricedSubtotal_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("granted");
        // A cashier may give 5 % of the priced 18,000: 900.
        QTest::newRow("at the limit") << "900" << false << false;
        // With the 9,000 server price, 901 exceeds 900 by one rupiah and asks for approval against
        // the 18,000 priced subtotal, not the 20,000 cart subtotal.
        QTest::newRow("one rupiah more, granted") << "901" << true << true;
        QTest::newRow("one rupiah more, refused") << "901" << true << false;
    }

    void theApprovalWeighsTheManualDiscountOnThePricedSubtotal()
    {
        QFETCH(QString, discount);
        QFETCH(bool, asked);
        QFETCH(bool, granted);
        CheckoutFixture f(QStringLiteral("Kasir"));
        answerPricing(f, 9000);
        f.script.pay = [discount](CheckoutValues& values) {
            values.update([&discount](CheckoutState& state) { state.inputs.discount = discount; });
            return payInCash(values);
        };
        // An empty approval answer means refusal, so the sale is not recorded.
        if (!granted)
            f.script.approval.reset();
        if (asked && granted)
            f.script.approval = QStringLiteral("APR-9");
        f.run();
        QCOMPARE(f.script.approvals.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(f.script.approvals.first().discount, discount.toLongLong());
            QCOMPARE(f.script.approvals.first().subtotal, 18000);
        }
        const bool recorded = !asked || granted;
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), recorded ? 1 : 0);
        if (asked && granted)
            QCOMPARE(QString::fromStdString(uploadedSale(f)["discountApprovalId"]), QStringLiteral("APR-9"));
        if (!recorded)
            QVERIFY(f.actions->notices.isEmpty());
    }

    void aRefusedVoucherClaimIsReleased()
    {
        CheckoutFixture f;
        answerPricing(f, 10000);
        // The server refuses the voucher claim with 409.
        f.server.script("POST", kVoucherClaims, FakeAnswer::json(409, R"({"message":"Voucher sudah dipakai"})"));
        f.script.pay = paysWithVoucher;
        f.run();
        QCOMPARE(f.actions->notices.size(), 1);
        QVERIFY2(f.actions->notices.first().startsWith(kClaimFailed), qPrintable(f.actions->notices.first()));
        // The refused claim is still released by a DELETE under its sale id.
        QCOMPARE(requestsBelow(f, kVoucherClaims),
                 (QStringList{QStringLiteral("POST ") + kVoucherClaims,
                              QStringLiteral("DELETE ") + kVoucherClaims + QStringLiteral("/<id>")}));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 0);
        QCOMPARE(f.cartLines(), QStringList{QStringLiteral("P1=2.0")});
    }

    void anUnreachableVoucherReleaseWaitsForTheServer()
    {
        CheckoutFixture f;
        answerPricing(f, 10000);
        f.server.script("POST", kVoucherClaims, FakeAnswer::stall());
        f.script.pay = paysWithVoucher;
        auto running = f.start();
        EVENTUALLY_COMPARE(f.server.requestsTo(kVoucherClaims).size(), 1);
        // The claim times out, and the release cannot reach the server without a session.
        f.session->close();
        // Twenty seconds let the stalled claim time out.
        f.advance(20s);
        awaitTask(std::move(running));
        QCOMPARE(f.actions->notices.size(), 2);
        QVERIFY(f.actions->notices.first().startsWith(kClaimFailed));
        QCOMPARE(f.actions->notices.last(), QStringLiteral("Pelepasan voucher menunggu koneksi server."));
        // The release is left as one pending DELETE in the sync queue, and a second notice reports
        // that it waits for the server.
        QCOMPARE(
            f.count(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE status = 'pending' AND method = 'DELETE'")),
            1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 0);
    }

    void aFailedPromotionClaimIsReleasedToo()
    {
        CheckoutFixture f;
        // Listing a 2,000 promotion makes the checkout claim it before recording.
        answerPricing(f, 10000, promotionList(2000));
        f.server.script("POST", kPromotionClaims, FakeAnswer::json(500, R"({"message":"gagal"})"));
        f.run();
        QCOMPARE(f.actions->notices.size(), 1);
        QVERIFY(f.actions->notices.first().startsWith(kClaimFailed));
        // The release is sent, its failure (unscripted: 404) ignored.
        const QList<FakeRequest> requests = f.server.requests();
        const QString saleId =
            QString::fromStdString(f.server.requestsTo(kPromotionClaims).first().bodyJson()["transactionId"]);
        QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [&](const FakeRequest& request) {
            return request.method == "DELETE" && request.path() == kPromotionClaims + QLatin1Char('/') + saleId;
        }));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 0);
    }

    void aRefusedRecordingReleasesReloadsAndKeepsTheCart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice");
        QTest::newRow("stock") << "stock" << QStringLiteral("Stok produk tidak mencukupi");
        QTest::newRow("other") << "fee" << QStringLiteral("Penjualan belum tersimpan. Periksa data dan coba lagi.");
    }

    void aRefusedRecordingReleasesReloadsAndKeepsTheCart()
    {
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        CheckoutFixture f;
        answerPricing(f, 10000, promotionList(2000));
        if (fault == QLatin1String("fee")) {
            // A negative card fee is refused by the recording.
            f.script.pay = [](CheckoutValues& values) {
                values.choosePaymentMethod(payment_method::kDebitCard);
                values.update([](CheckoutState& state) { state.inputs.mdrFee = QStringLiteral("-5"); });
                return true;
            };
        }
        // The promotion claim succeeds, so the refused recording must release it.
        f.server.script("POST", kPromotionClaims, FakeAnswer::json(201, "{}"));
        Product product = f.workspace->data().productList.first();
        f.workspace->updateCart(
            [&product, &fault](Cart& cart) { cart.setQuantity(product, fault == "stock" ? 20 : 2); });
        const int reloads = f.actions->reloads;
        f.run();
        QCOMPARE(f.actions->notices, QStringList{notice});
        // A refused recording reloads exactly once and leaves the cart filled.
        QCOMPARE(f.actions->reloads, reloads + 1);
        QCOMPARE(requestsBelow(f, kPromotionClaims),
                 (QStringList{QStringLiteral("POST ") + kPromotionClaims,
                              QStringLiteral("DELETE ") + kPromotionClaims + QStringLiteral("/<id>")}));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 0);
        QVERIFY(!f.workspace->cart().isEmpty());
    }

    void aRecordedSale()
    {
        CheckoutFixture f;
        answerPricing(f, 10000);
        f.server.script("POST", kVoucherClaims, FakeAnswer::json(201, "{}"));
        f.script.pay = [](CheckoutValues& values) {
            // The padded note is stored trimmed, with the voucher line appended on its own line.
            values.update([](CheckoutState& state) { state.inputs.note = QStringLiteral("  Titip di kasir  "); });
            return paysWithVoucher(values);
        };
        bool emptiedBeforeTheDialog = false;
        // Records whether the cart was already empty when the after-sale dialog opened.
        f.script.onAfterSale = [&] { emptiedBeforeTheDialog = f.workspace->cart().isEmpty(); };
        f.run();

        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 1);
        QCOMPARE(f.text(QStringLiteral("SELECT note FROM sales_history")),
                 QStringLiteral("Titip di kasir\nVoucher HEMAT5 (-Rp5.000)"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE endpoint = '/api/v1/sync/sales'")), 1);
        const Json payload = uploadedSale(f);
        QCOMPARE(QString::fromStdString(payload["terminalId"]), QStringLiteral("POS-001"));
        QCOMPARE(QString::fromStdString(payload["cashierId"]), QStringLiteral("KSR-7"));
        QCOMPARE(f.text(QStringLiteral("SELECT method FROM sync_queue WHERE endpoint = '/api/v1/sync/sales'")),
                 QStringLiteral("POST"));
        QVERIFY(emptiedBeforeTheDialog);
        QVERIFY(f.workspace->cart().isEmpty());
        // The cart draft for this branch and cashier is saved as an empty list.
        QCOMPARE(awaitTask(SettingsStore(f.database).setting(QStringLiteral("cart_draft_BRANCH-001_KSR-7"))),
                 std::optional<QString>(QStringLiteral("[]")));
        QCOMPARE(f.actions->notices, QStringList{QStringLiteral("Pembayaran Tunai berhasil")});
        QCOMPARE(f.script.afterSales.size(), 1);
        // Paying the exact total in cash leaves no change, and printing is offered.
        QCOMPARE(f.script.afterSales.first().change, 0);
        QVERIFY(f.script.afterSales.first().offersPrint);
    }

    void aWindowClosedAfterRecordingStillEmptiesTheCart()
    {
        CheckoutFixture f;
        answerPricing(f, 10000, promotionList(2000));
        // The 200 ms delay on the claim gives the test time to close the window before recording.
        f.server.script("POST", kPromotionClaims, FakeAnswer::json(201, "{}").withDelay(200));
        auto running = f.start();
        EVENTUALLY_COMPARE(f.server.requestsTo(kPromotionClaims).size(), 1);
        f.script.windowOpen = false;
        // With the window closed, the sale is still recorded and the cart cleared, but no
        // after-sale dialog opens and no notice is shown.
        awaitTask(std::move(running));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sales_history")), 1);
        QCOMPARE(uploadedSale(f)["promotionDiscount"].get<qint64>(), 2000);
        QVERIFY(f.workspace->cart().isEmpty());
        QCOMPARE(awaitTask(SettingsStore(f.database).setting(QStringLiteral("cart_draft_BRANCH-001_KSR-7"))),
                 std::optional<QString>(QStringLiteral("[]")));
        QVERIFY(f.script.afterSales.isEmpty());
        QVERIFY(f.actions->notices.isEmpty());
    }

    void theTillsButtonRunsTheCheckoutAndLeavesTheFocusInTheSearchField()
    {
        // Without a cloud link nothing is asked of the server.
        CheckoutFixture f(QStringLiteral("Pemilik"), false);
        f.openPage();
        // The real dialogs open in turn: payment, review, then after-sale.
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("cartCheckout")), Qt::LeftButton);
        QDialog* payment = shownDialog(f.window.get(), QStringLiteral("paymentDialog"));
        QVERIFY(f.child<QProgressBar>(QStringLiteral("checkoutProgress"))->isVisible());
        // Typing 21,600 against the 20,000 cart gives 1,600 change, checked at the end.
        QTest::keyClicks(payment->findChild<PaymentMethodPanel*>()->cashField(), QStringLiteral("21600"));
        QTest::mouseClick(payment->findChild<QPushButton*>(QStringLiteral("paymentConfirm")), Qt::LeftButton);
        QDialog* review = shownDialog(f.window.get(), QStringLiteral("paymentReview"));
        QTest::mouseClick(review->findChild<QPushButton*>(QStringLiteral("reviewRecord")), Qt::LeftButton);
        QDialog* afterSale = shownDialog(f.window.get(), QStringLiteral("afterSaleDialog"));
        QVERIFY(f.workspace->cart().isEmpty());
        saveSellingScreenshot(afterSale, QStringLiteral("after-sale-till"));
        // Return on the after-sale dialog's focused widget closes it and ends the run.
        QTest::keyClick(afterSale->focusWidget(), Qt::Key_Return);
        EVENTUALLY_VERIFY(!f.workspace->data().checkoutInProgress);
        QCOMPARE(f.actions->notices.last(), QStringLiteral("Pembayaran Tunai berhasil"));
        QVERIFY(!f.child<QProgressBar>(QStringLiteral("checkoutProgress"))->isVisible());
        // After the run, focus returns to the search field.
        EVENTUALLY_COMPARE(f.window->focusWidget(), f.child<QWidget>(QStringLiteral("posSearch")));
        QCOMPARE(f.count(QStringLiteral("SELECT change_amount FROM sales_history")), 1600);
    }
};

TESSALY_TEST(CheckoutRunTest)
#include "checkout_run_test.moc"
