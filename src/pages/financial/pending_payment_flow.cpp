/*
 * Coroutines that a bill's payment and a debit note's settlement share. runPaymentFlowOnce marks a
 * key in flight through the page, always clears the mark, even when the flow throws, and then
 * rethrows. readPendingPayment and savePendingPayment wrap the settings store, turning an
 * exception into a notice and a missing or false result.
 */
#include "pages/financial/pending_payment_flow.h"

#include "data/database/settings_store.h"
#include "pages/financial/financial_management_page.h"
#include "workspace/workspace.h"

#include <exception>

namespace tessaly {

QString unreadablePendingPaymentText()
{
    return QStringLiteral(
        "Catatan pembayaran tertunda tidak valid. Periksa data perangkat sebelum mencatat pembayaran baru.");
}

QString otherPendingPaymentText()
{
    return QStringLiteral(
        "Selesaikan permintaan pembayaran sebelumnya dengan jumlah dan referensi yang sama terlebih dahulu.");
}

QCoro::Task<> runPaymentFlowOnce(QPointer<FinancialManagementPage> page, QString key,
                                 std::function<QCoro::Task<>()> start)
{
    // A false from beginLedgerPayment means a flow of the same key is already running, so this
    // call ends without starting another.
    if (!page || !page->beginLedgerPayment(key))
        co_return;
    // The exception is kept and thrown only after the key is cleared; otherwise a failed flow
    // would block the key for good.
    std::exception_ptr failure;
    try {
        auto flow = start();
        co_await std::move(flow);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have been destroyed during the flow; then there is no key left to clear.
    if (page)
        page->endLedgerPayment(key);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> readPendingPayment(QPointer<FinancialManagementPage> page, QString key,
                                                       QString storeFailure)
{
    std::optional<QString> stored;
    bool failed = false;
    try {
        auto reading = SettingsStore(page->workspace().database()).setting(key);
        stored = co_await std::move(reading);
    } catch (const std::exception&) {
        failed = true;
    }
    // A key that was never stored reads as empty text, the same as a cleared record.
    if (!failed)
        co_return stored.value_or(QString());
    if (page)
        page->notice(storeFailure);
    co_return std::nullopt;
}

QCoro::Task<bool> savePendingPayment(QPointer<FinancialManagementPage> page, QString key, QString text,
                                     QString storeFailure)
{
    bool failed = false;
    try {
        auto saving = SettingsStore(page->workspace().database()).saveSetting(key, text);
        co_await std::move(saving);
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed && page)
        page->notice(storeFailure);
    co_return !failed;
}

}  // namespace tessaly
