/*
 * Runs the loyalty tab's three account actions as coroutines. Each opens a commercial dialog and
 * checks the QPointer to the page again once the dialog returns, then sends through SyncService
 * and reports back through the page. A consent change goes straight to commercialWrite and then
 * records the new consent in the commercial cache. Vouchers and point changes go through
 * sendRetainedCommercialWrite instead. It stores each request's body and idempotency key in the
 * settings before sending, so a repeat with equal entries is sent again unchanged. Failures are
 * caught as text and handed to finishWrite, or shown as a notice.
 */
#include "pages/commercial/loyalty_actions.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/commercial_cache.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_paths.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "ui/form_widgets.h"
#include "workspace/workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// 2'592'000 seconds is 30 days, the term the voucher notice announces.
constexpr auto kVoucherValidity = 2'592'000s;

struct KeptRequest {
    Json body;
    QString key;
};

// Returns nothing when there is no stored setting, it does not parse, its entries differ from the
// new ones, or its key or body is unusable. The caller then makes a fresh request with a new key.
// Entries are compared as JSON values, so changing only the minimum spend starts a new request.
std::optional<KeptRequest> keptFor(const std::optional<QString>& stored, const Json& entries)
{
    if (!stored)
        return std::nullopt;
    Json kept;
    try {
        kept = parseJson(*stored);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const QString key = jsonTextOrEmpty(jsonMember(kept, "key"));
    const Json& body = jsonMember(kept, "body");
    if (jsonMember(kept, "entries") != entries || key.isEmpty() || !body.is_object())
        return std::nullopt;
    return KeptRequest{body, key};
}

// Statuses are found anywhere in the failure text. Anything else, such as a time-out or a 500,
// counts as retryable and keeps the stored request.
bool isFinalRefusal(const QString& failure)
{
    for (const char* status : {"HTTP 400", "HTTP 403", "HTTP 409", "HTTP 422"}) {
        if (failure.contains(QLatin1String(status)))
            return true;
    }
    return false;
}

// A commercial write that changes money or points outside the outbox and may reach the server although its answer
// is lost (a time-out). Before its first sending it is kept in the settings under `settingKey`
// ("pending_loyalty_voucher_" or "pending_loyalty_points_" and the customer id) with the user's entries, its body
// and its idempotency key; when the user repeats it with equal entries the kept request is sent again unchanged, so
// the server takes it once. It is dropped when the server accepts it or refuses it finally (HTTP 400, 403, 409 or
// 422); any other failure keeps it. `makeBody` makes the body of a new request for the entries.
//
// Returns the server's answer; failures pass to the caller.
QCoro::Task<Json> sendRetainedCommercialWrite(LocalDatabase& database, SyncService& sync, QString settingKey,
                                              QString path, Json entries, std::function<Json()> makeBody)
{
    SettingsStore settings(database);
    auto reading = settings.setting(settingKey);
    const std::optional<QString> stored = co_await std::move(reading);
    std::optional<KeptRequest> request = keptFor(stored, entries);
    // The new request is stored before it is sent. If the answer is lost after the server took it,
    // the next attempt still finds the same key and body.
    if (!request) {
        request = KeptRequest{makeBody(), QUuid::createUuid().toString(QUuid::WithoutBraces)};
        const Json kept{{"entries", entries}, {"body", request->body}, {"key", toStdString(request->key)}};
        auto keeping = settings.saveSetting(settingKey, toJsonText(kept));
        co_await std::move(keeping);
    }
    // The exception is kept and rethrown after the catch block, because co_await is not allowed
    // inside a handler and the removal below must be awaited.
    Json answer;
    std::exception_ptr failure;
    bool drop = false;
    try {
        auto sending = sync.commercialWrite(path, request->body, request->key);
        answer = co_await std::move(sending);
        // drop is set only after an answer arrives; a failure decides it through isFinalRefusal
        // instead.
        drop = true;
    } catch (const std::exception& error) {
        failure = std::current_exception();
        drop = isFinalRefusal(errorText(error));
    }
    // The setting is removed before any rethrow, so a final refusal does not leave a request
    // behind to be resent.
    if (drop) {
        auto dropping = settings.removeSetting(settingKey);
        co_await std::move(dropping);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

QString customerIdOf(const Json& account)
{
    // Only the snake_case key is read; a row without it gives the empty text and an empty path
    // segment.
    return jsonTextOrEmpty(jsonMember(account, "customer_id"));
}

QString customerNameOf(const Json& account)
{
    return jsonTextOrEmpty(jsonMember(account, "customer_name"));
}

QString accountPath(const Json& account, const char* action)
{
    // For an id "abc" and action "vouchers" the path is "/loyalty/accounts/abc/vouchers".
    return QStringLiteral("/loyalty/accounts/") + encodedComponent(customerIdOf(account)) + QLatin1Char('/') +
           QLatin1String(action);
}

// An amount field: its caption, "Rp " before the input.
QWidget* amountField(const QString& caption, QLineEdit* input)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    // With zero margins the row lines up with other fields, and stretch 1 gives the input all the
    // width after the prefix label.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Rp ")));
    row->addWidget(input, 1);
    return captionedField(caption, line);
}

}  // namespace

QCoro::Task<> changeLoyaltyConsent(QPointer<CommercialManagementPage> page, Json account, bool granting)
{
    if (!page)
        co_return;
    auto* text = new QLabel(granting ? QStringLiteral("Pastikan pelanggan telah menyetujui penyimpanan riwayat "
                                                      "transaksi, poin, tier, dan voucher.")
                                     : QStringLiteral("Poin tidak dihapus, tetapi pemrosesan loyalitas baru akan "
                                                      "dihentikan."));
    text->setWordWrap(true);
    text->setFixedWidth(400);
    auto asking = runCommercialDialog(
        page->window(),
        {.name = QStringLiteral("consentDialog"),
         .title = granting ? QStringLiteral("Persetujuan program loyalitas") : QStringLiteral("Cabut persetujuan"),
         .confirmText = granting ? QStringLiteral("Pelanggan Setuju") : QStringLiteral("Cabut")},
        {text}, {});
    const bool confirmed = co_await std::move(asking);
    // The page may have closed while the dialog was open, so it is checked again before it is
    // used.
    if (!confirmed || !page)
        co_return;

    Workspace& workspace = page->workspace();
    std::optional<QString> failure;
    Json answer;
    try {
        auto sending = workspace.sync().commercialWrite(accountPath(account, "consent"),
                                                        Json{{"granted", granting}, {"source", "POS_IN_PERSON"}});
        answer = co_await std::move(sending);
        // The cache is written only after commercialWrite returns. It keeps the row's current
        // balance with the new consent, and a failed send leaves the cache unchanged.
        auto storing = workspace.database().commercialCache().saveLocalLoyaltyState(
            customerIdOf(account), commercial::number(jsonMember(account, "balance")), granting);
        co_await std::move(storing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // On failure, answer is still null, so `offline` reads false and one of the other two texts is
    // chosen.
    const QString done = commercial::isTrue(jsonMember(answer, "offline"))
                             ? QStringLiteral("Persetujuan disimpan lokal; menunggu sinkronisasi")
                         : granting ? QStringLiteral("Persetujuan loyalitas dicatat")
                                    : QStringLiteral("Persetujuan loyalitas dicabut");
    auto finishing = CommercialManagementPage::finishWrite(page, failure, done);
    co_await std::move(finishing);
}

QCoro::Task<> issueLoyaltyVoucher(QPointer<CommercialManagementPage> page, Json account)
{
    if (!page)
        co_return;
    QLineEdit* valueInput = commercialLineEdit(QStringLiteral("voucherValue"));
    QLineEdit* minimumInput = commercialLineEdit(QStringLiteral("voucherMinimum"));
    qint64 value = 0;
    qint64 minimumSpend = 0;
    // value and minimumSpend are coroutine locals captured by reference. They stay alive across
    // the dialog await and hold the last accepted input.
    const auto check = [valueInput, minimumInput, &value, &minimumSpend]() -> std::optional<QString> {
        const std::optional<qint64> typedValue = commercial::rupiahInput(valueInput->text());
        // A blank minimum means 0. The value must be at least 1, and an unreadable minimum is
        // refused.
        const std::optional<qint64> typedMinimum = minimumInput->text().trimmed().isEmpty()
                                                       ? std::optional<qint64>(0)
                                                       : commercial::rupiahInput(minimumInput->text());
        if (!typedValue || *typedValue < 1 || !typedMinimum || *typedMinimum < 0)
            return QStringLiteral("Isi nilai voucher positif dan minimum belanja yang valid");
        value = *typedValue;
        minimumSpend = *typedMinimum;
        return std::nullopt;
    };
    auto asking = runCommercialDialog(page->window(),
                                      {.name = QStringLiteral("voucherDialog"),
                                       .title = QStringLiteral("Voucher ") + customerNameOf(account),
                                       .confirmText = tx(QStringLiteral("Terbitkan"), QStringLiteral("Issue")),
                                       .width = 440},
                                      {amountField(QStringLiteral("Nilai voucher"), valueInput),
                                       amountField(QStringLiteral("Minimum belanja"), minimumInput)},
                                      check);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !page)
        co_return;

    Workspace& workspace = page->workspace();
    // The expiry is fixed when the body is made. It is not part of the entries, so resending a
    // stored request keeps its first expiry rather than a new one.
    const Timestamp expiresAt = workspace.clock().now() + kVoucherValidity;
    const auto makeBody = [value, minimumSpend, expiresAt] {
        return Json{{"value", value}, {"minimumSpend", minimumSpend}, {"expiresAt", toStdString(toIsoUtc(expiresAt))}};
    };
    std::optional<QString> failure;
    Json answer;
    try {
        auto sending = sendRetainedCommercialWrite(
            workspace.database(), workspace.sync(), QStringLiteral("pending_loyalty_voucher_") + customerIdOf(account),
            accountPath(account, "vouchers"), Json{{"value", value}, {"minimumSpend", minimumSpend}}, makeBody);
        answer = co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A failure ends in a notice only; unlike the other two actions, finishWrite is not called.
    if (!page)
        co_return;
    if (failure) {
        page->notice(QStringLiteral("Penerbitan voucher memerlukan koneksi dan sesi online: ") + *failure);
        co_return;
    }
    // The code comes from the server's answer and is the empty text when missing.
    page->notice(QStringLiteral("Voucher ") + jsonTextOrEmpty(jsonMember(answer, "code")) +
                 QStringLiteral(" berlaku 30 hari"));
}

QCoro::Task<> adjustLoyaltyPoints(QPointer<CommercialManagementPage> page, Json account)
{
    if (!page)
        co_return;
    QLineEdit* pointsInput = commercialLineEdit(QStringLiteral("pointsChange"));
    pointsInput->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit* reasonInput = commercialLineEdit(QStringLiteral("pointsReason"));
    qint64 points = 0;
    QString reason;
    const auto check = [pointsInput, reasonInput, &points, &reason]() -> std::optional<QString> {
        bool whole = false;
        // toLongLong accepts a leading "+" or "-", so "+50" adds and "-20" redeems. Zero,
        // fractions and reasons shorter than 5 characters after trimming are refused.
        const qint64 typed = pointsInput->text().trimmed().toLongLong(&whole);
        const QString typedReason = reasonInput->text().trimmed();
        if (!whole || typed == 0 || typedReason.size() < 5)
            return QStringLiteral("Isi perubahan poin dan alasan minimal 5 karakter");
        points = typed;
        reason = typedReason;
        return std::nullopt;
    };
    auto asking = runCommercialDialog(
        page->window(),
        {.name = QStringLiteral("pointsDialog"),
         .title = QStringLiteral("Poin ") + customerNameOf(account),
         .confirmText = tx(QStringLiteral("Simpan"), QStringLiteral("Save")),
         .width = 440},
        {captionedField(QStringLiteral("Perubahan poin (+ tambah, - tukar)"), pointsInput),
         captionedField(QStringLiteral("Alasan"), reasonInput, QStringLiteral("Minimal 5 karakter"))},
        check);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !page)
        co_return;

    Workspace& workspace = page->workspace();
    // The body equals the entries, so makeBody simply returns it. Repeating the same points and
    // reason resends the stored key.
    const Json body{{"points", points}, {"reason", toStdString(reason)}};
    std::optional<QString> failure;
    try {
        auto sending = sendRetainedCommercialWrite(workspace.database(), workspace.sync(),
                                                   QStringLiteral("pending_loyalty_points_") + customerIdOf(account),
                                                   accountPath(account, "adjust"), body, [body] { return body; });
        const Json answer = co_await std::move(sending);
        // The cache takes the balance from the server's answer, read through number, not the row's
        // old balance.
        auto storing = workspace.database().commercialCache().saveLocalLoyaltyState(
            customerIdOf(account), commercial::number(jsonMember(answer, "balance")));
        co_await std::move(storing);
    } catch (const std::exception& error) {
        failure = QStringLiteral("Penyesuaian poin gagal: ") + errorText(error);
    }
    auto finishing = CommercialManagementPage::finishWrite(page, failure, QStringLiteral("Saldo poin diperbarui"));
    co_await std::move(finishing);
}

}  // namespace tessaly
