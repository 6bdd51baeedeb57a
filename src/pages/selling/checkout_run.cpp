/*
 * Runs one checkout from start to end. It checks the branch and the cart, fetches promotions,
 * resolves server prices, and shows the payment, discount approval and review dialogs. It then
 * claims a voucher or promotion, records the sale on the device and hands over the receipt.
 * CheckoutRun snapshots the cart and active branch before pricing, and stops with a notice when
 * either has changed after pricing or after the review. After each await it checks CheckoutWindow:
 * shown() while dialogs are still ahead, and only alive() once claiming and recording begin.
 * checkout uses checkoutInProgress to keep a second run from starting while one is underway.
 */
#include "pages/selling/checkout_run.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/sync/sync_service.h"
#include "domain/rupiah_amount.h"
#include "pages/selling/checkout_dialogs.h"
#include "pages/selling/checkout_promotions.h"
#include "pages/selling/checkout_sale.h"
#include "pages/selling/checkout_server.h"
#include "pages/selling/checkout_values.h"
#include "pages/selling/payment_review.h"
#include "pages/selling/receipt_hand_off.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDebug>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <optional>

namespace tessaly {

namespace {

const QString kCartChanged =
    QStringLiteral("Keranjang berubah. Buka kembali pembayaran untuk memeriksa harga terbaru.");
const QString kReleasePending = QStringLiteral("Pelepasan voucher menunggu koneksi server.");

// An AppError's own message is preferred; any other exception gives its what() decoded as UTF-8.
QString failureText(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const AppError*>(&error))
        return known->message();
    return QString::fromUtf8(error.what());
}

// The branch must exist and be active; an unknown id counts as not active.
bool isActiveBranch(const QList<Branch>& branches, const QString& branchId)
{
    return std::any_of(branches.cbegin(), branches.cend(),
                       [&branchId](const Branch& branch) { return branch.id == branchId && branch.active; });
}

// Falls back to the id itself when no branch has it.
QString branchName(const QList<Branch>& branches, const QString& branchId)
{
    for (const Branch& branch : branches) {
        if (branch.id == branchId)
            return branch.name;
    }
    return branchId;
}

// One run of a checkout, from the guards to the receipt.
class CheckoutRun {
public:
    CheckoutRun(Workspace& workspace, ShellActions& actions, CheckoutDialogs& dialogs)
        : m_window(workspace, actions, dialogs)
    {
    }

    QCoro::Task<> run();

private:
    CheckoutWindow m_window;
    // The cart's lines and the active branch when the prices were asked.
    QList<CartLine> m_cartSnapshot;
    QString m_branchSnapshot;

    Workspace& workspace() const { return m_window.workspace(); }
    // Checks the cart before anything is asked of the server; false after a notice, or silently for an empty cart.
    bool cartIsSaleable() const;
    // True, after the notice, when the cart or the active branch changed since the snapshot.
    bool cartChanged() const;
    // Claims the sale's voucher or promotion; false after the notices when the claim failed.
    QCoro::Task<bool> reserve(OfflineSale sale);
    // Releases the sale's voucher or promotion claim; true when the voucher's release waits for the server.
    QCoro::Task<bool> release(OfflineSale sale);
    // Records the sale; false after releasing its claim, reloading and the notices when it was refused.
    QCoro::Task<bool> record(OfflineSale sale, SaleCheckoutDetails details);
    QCoro::Task<> afterSale(OfflineSale sale, ReceiptData receipt);
};

bool CheckoutRun::cartIsSaleable() const
{
    const WorkspaceData& data = workspace().data();
    if (!isActiveBranch(data.branchList, data.activeBranchId)) {
        m_window.notify(QStringLiteral("Pilih cabang aktif sebelum mencatat penjualan."));
        return false;
    }
    const QList<CartLine> lines = workspace().cart().items();
    // An empty cart stops the checkout without any notice.
    if (lines.isEmpty())
        return false;
    // Any line priced below 1 blocks the sale, and the notice names the first such line.
    const auto unpriced =
        std::find_if(lines.cbegin(), lines.cend(), [](const CartLine& line) { return line->product.price < 1; });
    if (unpriced != lines.cend()) {
        m_window.notify(QStringLiteral("Harga jual ") + (*unpriced)->product.name +
                        QStringLiteral(" belum diatur. Hapus dari keranjang atau atur harga di menu Produk."));
        return false;
    }
    // The cart total must pass isRupiahAmount, checked as a double.
    if (!isRupiahAmount(double(workspace().cart().total()))) {
        m_window.notify(rupiahAmountRefusal());
        return false;
    }
    return true;
}

bool CheckoutRun::cartChanged() const
{
    // Either a different active branch or lines unequal to the snapshot count as a change.
    if (workspace().data().activeBranchId == m_branchSnapshot && workspace().cart().items() == m_cartSnapshot)
        return false;
    m_window.notify(kCartChanged);
    return true;
}

QCoro::Task<> CheckoutRun::run()
{
    if (!cartIsSaleable())
        co_return;

    // Promotions are fetched before the snapshot, so a cart edited during the fetch is still
    // priced as it then stands.
    auto fetching = fetchCheckoutPromotions(workspace());
    CheckoutPromotions promotions = co_await std::move(fetching);
    if (!m_window.shown())
        co_return;

    // This snapshot is what the prices are resolved for and what both later cartChanged checks
    // compare against.
    m_cartSnapshot = workspace().cart().items();
    m_branchSnapshot = workspace().data().activeBranchId;
    QList<CartItem> cartLines;
    for (const CartLine& line : m_cartSnapshot)
        cartLines.append(*line);
    SyncCheckoutServer server(workspace().sync());
    CheckoutValues values(server, workspace().clock(),
                          {m_branchSnapshot, cartLines, std::move(promotions.promotions), promotions.available});
    // A pricing failure leaves priced empty, and the checkout goes on at the cart's own prices
    // with pricesUnavailable set.
    std::optional<QList<CartItem>> priced;
    try {
        auto pricing = values.resolvePrices(std::nullopt);
        priced = co_await std::move(pricing);
    } catch (const std::exception& error) {
        qInfo().noquote() << "Checkout at the cart's prices:" << errorText(error);
    }
    if (!m_window.shown())
        co_return;
    // The cart changed while prices were being resolved, so those prices may not match it.
    if (cartChanged())
        co_return;
    values.update([&priced](CheckoutState& state) {
        if (priced)
            state.pricedLines = *priced;
        state.pricesUnavailable = !priced;
    });

    auto paying = m_window.dialogs().payment(values);
    const bool paid = co_await std::move(paying);
    // The dialog is closed on the values whether or not the payment was completed.
    values.closeDialog();
    if (!paid || !m_window.shown())
        co_return;

    SettledCheckout settled;
    // The sale time is read once, so the amounts and the recorded sale share the same moment.
    settled.saleTime = values.now();
    const CheckoutAmounts amounts = values.amounts(settled.saleTime);
    // One fresh id per checkout ties the discount approval, the claim, its release and the
    // recorded sale together.
    settled.transactionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    settled.branchId = m_branchSnapshot;
    // Compares percentages without dividing: with a 10 percent limit, subtotal 200,000 and
    // discount 25,000, 2,500,000 > 2,000,000 asks for approval; a discount exactly at the limit
    // does not.
    if (amounts.manualDiscount * 100 > qint64(workspace().maximumDiscountPercent()) * amounts.subtotal) {
        auto approving =
            m_window.dialogs().approveDiscount(settled.transactionId, amounts.manualDiscount, amounts.subtotal);
        settled.discountApprovalId = co_await std::move(approving);
        // Without an approval id the checkout ends and nothing is claimed or recorded.
        if (!settled.discountApprovalId || !m_window.shown())
            co_return;
    }
    settled.paymentDetail = values.paymentDetail(workspace().data().company.qrisMerchantName);

    auto reviewing = m_window.dialogs().review(
        paymentReviewData(values, amounts, settled.paymentDetail, workspace().data().branchList));
    const bool confirmed = co_await std::move(reviewing);
    if (!confirmed || !m_window.shown())
        co_return;
    // A second check, because the cart may have changed during the payment and review dialogs.
    if (cartChanged())
        co_return;

    const CheckoutState& state = values.state();
    const OfflineSale sale = checkoutSale(state, amounts, settled);
    auto reserving = reserve(sale);
    const bool reserved = co_await std::move(reserving);
    // From here on, only the workspace is required, so a sale already claimed is still recorded
    // after the window closes.
    if (!reserved || !m_window.alive())
        co_return;
    const QString cashierId = workspace().data().signedInUserId;
    auto recording = record(sale, saleCheckoutDetails(sale, state, amounts, cashierId));
    const bool recorded = co_await std::move(recording);
    if (!recorded || !m_window.alive())
        co_return;

    const WorkspaceData& data = workspace().data();
    // The receipt names the sale's own branch, not whichever branch is active now.
    ReceiptHeading heading{data.company, branchName(data.branchList, sale.branchId), workspace().cashierName(cashierId),
                           AppLocale::instance().languageCode()};
    auto finishing = afterSale(sale, saleReceipt(sale, state, amounts, std::move(heading)));
    co_await std::move(finishing);
}

QCoro::Task<bool> CheckoutRun::reserve(OfflineSale sale)
{
    // A sale with neither a voucher nor a promotion claims nothing and always succeeds.
    if (!sale.voucherCode && !sale.promotionId)
        co_return true;
    std::optional<QString> failure;
    try {
        SyncService& sync = workspace().sync();
        const QString cashierId = workspace().data().signedInUserId;
        auto claiming =
            sale.voucherCode ? sync.reserveSaleVoucher(sale, cashierId) : sync.reserveSalePromotion(sale, cashierId);
        co_await std::move(claiming);
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    if (!failure)
        co_return true;
    // With the workspace gone, no release is attempted.
    if (!m_window.alive())
        co_return false;
    // A claim whose answer was lost may stand on the server, so a promotion is released as well as a voucher.
    auto releasing = release(sale);
    const bool releasePending = co_await std::move(releasing);
    m_window.notify(QStringLiteral("Promo atau voucher tidak dapat diklaim. Periksa koneksi dan ulangi pembayaran. ") +
                    *failure);
    if (releasePending)
        m_window.notify(kReleasePending);
    co_return false;
}

QCoro::Task<bool> CheckoutRun::release(OfflineSale sale)
{
    try {
        SyncService& sync = workspace().sync();
        if (sale.voucherCode) {
            auto cancelling = sync.cancelSaleVoucher(sale.transactionId);
            const bool released = co_await std::move(cancelling);
            // A voucher whose cancellation did not go through is reported as a release still
            // waiting.
            co_return !released;
        }
        if (sale.promotionId) {
            auto cancelling = sync.cancelSalePromotionReservation(sale.transactionId);
            // The outcome of a promotion's release is not reported; the path through here always
            // answers false.
            co_await std::move(cancelling);
        }
    } catch (const std::exception& error) {
        // A failed release is only logged and counts as not waiting.
        qInfo().noquote() << "The claim of sale" << sale.transactionId << "was not released:" << errorText(error);
    }
    co_return false;
}

QCoro::Task<bool> CheckoutRun::record(OfflineSale sale, SaleCheckoutDetails details)
{
    std::optional<QString> refusal;
    try {
        auto recording = workspace().database().sales().recordSale(sale, std::move(details));
        co_await std::move(recording);
    } catch (const StateError& error) {
        // A StateError's message is shown as it is; any other failure is logged and replaced by a
        // generic notice.
        refusal = error.message();
    } catch (const std::exception& error) {
        qWarning().noquote() << "The sale was not recorded:" << errorText(error);
        refusal = QStringLiteral("Penjualan belum tersimpan. Periksa data dan coba lagi.");
    }
    if (!refusal)
        co_return true;
    if (!m_window.alive())
        co_return false;
    bool releasePending = false;
    // A release is attempted only when something was claimed, and the workspace is checked again
    // after it.
    if (sale.voucherCode || sale.promotionId) {
        auto releasing = release(sale);
        releasePending = co_await std::move(releasing);
        if (!m_window.alive())
            co_return false;
    }
    // The shell reloads before the refusal is shown.
    auto reloading = m_window.actions().reload();
    co_await std::move(reloading);
    m_window.notify(*refusal);
    if (releasePending)
        m_window.notify(kReleasePending);
    co_return false;
}

QCoro::Task<> CheckoutRun::afterSale(OfflineSale sale, ReceiptData receipt)
{
    // The paid cart goes first, before anything else can fail or the window can close, so it is never sold twice.
    try {
        // A failure here is only logged, because the sale is already recorded and must not be
        // undone.
        auto emptying = workspace().emptyCart();
        co_await std::move(emptying);
    } catch (const std::exception& error) {
        qWarning().noquote() << "The emptied cart's draft was not saved:" << errorText(error);
    }
    if (!m_window.alive())
        co_return;
    auto reloading = m_window.actions().reload();
    co_await std::move(reloading);
    if (!m_window.alive())
        co_return;
    auto handing = handOverReceipt(m_window, std::move(receipt));
    co_await std::move(handing);
    // The success notice comes after the receipt hand-over and is dropped if the window has
    // closed.
    m_window.notify(QStringLiteral("Pembayaran ") + sale.paymentMethod + QStringLiteral(" berhasil"));
}

}  // namespace

QCoro::Task<> checkout(Workspace& workspace, ShellActions& actions, std::unique_ptr<CheckoutDialogs> dialogs)
{
    // A call while another checkout is in progress returns at once and does nothing.
    if (workspace.data().checkoutInProgress)
        co_return;
    workspace.update([](WorkspaceData& data) { data.checkoutInProgress = true; });
    // Tracks whether the workspace survives the run, because the flag can be cleared only on a
    // live workspace.
    const QPointer<Workspace> alive(&workspace);
    std::exception_ptr failure;
    // Any exception is held until the in-progress flag is cleared, then rethrown.
    try {
        CheckoutRun run(workspace, actions, *dialogs);
        auto running = run.run();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive)
        alive->update([](WorkspaceData& data) { data.checkoutInProgress = false; });
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> checkoutOverWindow(Workspace& workspace, ShellActions& actions, QWidget* window,
                                 std::function<void()> finished)
{
    // The window's dialogs are created here and handed to checkout, which keeps them for the whole
    // run.
    auto running = checkout(workspace, actions, windowCheckoutDialogs(workspace, actions, window));
    std::exception_ptr failure;
    try {
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // finished is always called, on failure too, before any exception is rethrown.
    finished();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace tessaly
