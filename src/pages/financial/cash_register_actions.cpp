/*
 * Runs every cash-drawer action from one coroutine. Settings, deactivation and reactivation go to
 * editCashRegister. Open, close, cash in and cash out build a form, send it, reload the page, and
 * say whether the server took it or it waits in the queue. For in and out, the custom movement
 * labels of that direction are fetched first; if that fails, only the default categories are
 * offered. The drawer's status gates the rest: only a drawer that is not active can be opened, and
 * only an active one takes the other actions. Each await is followed by a check of the page
 * pointer.
 */
#include "pages/financial/cash_register_actions.h"

#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/financial/cash_register_rules.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "ui/form_field.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QLabel>
#include <QUuid>

#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Shown instead of the plain success notice when the write came back queued rather than applied.
const QString kQueuedCashNotice = QStringLiteral("Permintaan kas tersimpan di antrean dan belum masuk saldo server.");

// The item data of a reason: the category sent and, for a custom reason, its own id.
constexpr int kCategoryRole = Qt::UserRole;
// kMovementLabelRole is set only for custom reasons, so a default category reads as an empty
// string in that role.
constexpr int kMovementLabelRole = Qt::UserRole + 1;

QString cashDrawerPath(const Json& drawer, const QString& tail)
{
    // The id passes through financePathSegment before joining. The tail supplies its own leading
    // slash, as in "/close".
    return QStringLiteral("/cash-drawers/") + financePathSegment(jsonMemberText(drawer, "id")) + tail;
}

// The custom reasons of the direction, in the server's order; nothing when they cannot be read.
QCoro::Task<std::optional<QList<Json>>> cashMovementLabels(SyncService& sync, QString direction)
{
    QList<Json> labels;
    try {
        // The server list holds labels of both directions; they are filtered below by exact match
        // with the action text, "IN" or "OUT".
        auto reading = sync.financialList(QStringLiteral("/cash-movement-labels"));
        labels = co_await std::move(reading);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    QList<Json> ofDirection;
    for (const Json& label : std::as_const(labels)) {
        if (jsonMemberText(label, "direction") == direction)
            ofDirection.append(label);
    }
    co_return ofDirection;
}

void fillCashReasons(QComboBox* choice, const QString& direction, const QList<Json>& labels,
                     const QString& languageCode)
{
    // Default categories come first, then the custom labels in the server's order.
    for (const CashCategory& category : defaultCashCategories(direction)) {
        choice->addItem(financeLabel(category.label, languageCode), category.code);
        choice->setItemData(choice->count() - 1, category.code, kCategoryRole);
    }
    for (const Json& label : labels) {
        const QString id = jsonMemberText(label, "id");
        const std::optional<QString> category = jsonIdText(jsonMember(label, "category"));
        choice->addItem(jsonMemberText(label, "name"), id);
        // kCategoryRole is Qt::UserRole, the role addItem stored the id in, so this overwrites it.
        // currentData() for a custom reason is its category, or its id when it has none.
        choice->setItemData(choice->count() - 1, category.value_or(id), kCategoryRole);
        choice->setItemData(choice->count() - 1, id, kMovementLabelRole);
    }
    // Nothing is preselected, so the movement check refuses until a reason is picked.
    choice->setCurrentIndex(-1);
    choice->setPlaceholderText(QStringLiteral("Pilih kategori"));
}

QString cashDialogTitle(const QString& action)
{
    if (action == QLatin1String("CLOSE"))
        return QStringLiteral("Hitung & tutup kas");
    if (action == QLatin1String("OPEN"))
        return QStringLiteral("Buka Kas Tunai");
    return action == QLatin1String("IN") ? QStringLiteral("Kas Masuk") : QStringLiteral("Kas Keluar");
}

}  // namespace

QCoro::Task<> runCashRegisterAction(QPointer<FinancialManagementPage> page, Json drawer, QString action)
{
    // These three actions skip the label fetch and the open/closed checks entirely.
    if (action == QLatin1String("SETTINGS") || action == QLatin1String("DEACTIVATE") ||
        action == QLatin1String("REACTIVATE")) {
        auto editing = editCashRegister(page, std::move(drawer), std::move(action));
        co_await std::move(editing);
        co_return;
    }
    const bool movement = action == QLatin1String("IN") || action == QLatin1String("OUT");
    QList<Json> labels;
    if (movement) {
        auto reading = cashMovementLabels(page->workspace().sync(), action);
        const std::optional<QList<Json>> read = co_await std::move(reading);
        if (!page)
            co_return;
        if (read)
            labels = *read;
        else
            page->notice(QStringLiteral("Kategori tambahan belum dapat dimuat. Kategori bawaan tetap tersedia."));
    }
    // The status is compared in uppercase, so "active" counts as open, while a missing status
    // counts as closed.
    const bool open = jsonMemberText(drawer, "status").toUpper() == QLatin1String("ACTIVE");
    if (action == QLatin1String("OPEN") && open) {
        page->notice(QStringLiteral("Kas sudah dibuka. Gunakan Kas masuk untuk mencatat tambahan uang."));
        co_return;
    }
    if (action != QLatin1String("OPEN") && !open) {
        page->notice(QStringLiteral("Buka kas terlebih dahulu sebelum mencatat transaksi kas."));
        co_return;
    }

    const qint64 balance = numValue(jsonMember(drawer, "currentBalance"));
    const bool closing = action == QLatin1String("CLOSE");
    FinanceFormFields fields;
    fields.addText(QStringLiteral("cashDialogBalance"),
                   jsonMemberText(drawer, "name") + QStringLiteral(" · Saldo tercatat ") + money(Json(balance)));
    if (closing)
        fields.addText(QStringLiteral("cashDialogCountHint"),
                       QStringLiteral("Hitung uang tunai yang ada, lalu masukkan jumlahnya. Selisih dicatat saat kas "
                                      "ditutup."),
                       "muted");
    // The close dialog's comparison follows the typing; it sits under the field.
    QLabel* comparison = nullptr;
    FieldOptions amountOptions;
    amountOptions.number = true;
    amountOptions.decimal = true;
    // Opening uses the last recorded balance: the field is disabled and prefilled with it below,
    // and that balance, not the field, is what gets sent.
    amountOptions.enabled = action != QLatin1String("OPEN");
    if (closing) {
        comparison = new QLabel;
        comparison->setObjectName(QStringLiteral("cashComparison"));
        comparison->setWordWrap(true);
        // The lambda holds the label pointer and rewrites the comparison on each keystroke from
        // the typed text against the recorded balance.
        amountOptions.onChanged = [comparison, balance](const QString& text) {
            comparison->setText(countedCashLine(text, balance));
        };
    }
    auto* amount = fields.add(new FormField(
        closing ? QStringLiteral("Uang tunai yang dihitung") : QStringLiteral("Jumlah uang"), amountOptions));
    amount->setObjectName(QStringLiteral("cashAmount"));
    if (comparison)
        fields.add(comparison);
    if (action == QLatin1String("OPEN")) {
        amount->setText(QString::number(balance));
        fields.addText(QStringLiteral("cashOpenNote"),
                       QStringLiteral("Saldo pembukaan mengikuti saldo terakhir. Catat tambahan uang melalui Kas "
                                      "masuk."),
                       "muted");
    }
    FormField* description = nullptr;
    QComboBox* reason = nullptr;
    if (movement) {
        description = fields.add(new FormField(QStringLiteral("Keterangan")));
        description->setObjectName(QStringLiteral("cashDescription"));
        fields.addText(QStringLiteral("cashDescriptionHint"), QStringLiteral("Minimal 5 karakter"), "note");
        reason = fields.addChoice(
            QStringLiteral("cashReason"),
            QStringLiteral("Alasan ") +
                (action == QLatin1String("IN") ? QStringLiteral("kas masuk") : QStringLiteral("kas keluar")));
        fillCashReasons(reason, action, labels, page->languageCode());
        if (action == QLatin1String("OUT"))
            fields.addText(QStringLiteral("cashOutNote"),
                           QStringLiteral("Untuk biaya yang sudah dicatat, gunakan pembayaran pada menu Biaya."),
                           "muted");
    }
    // OPEN gets no check, because its only amount is the prefilled, disabled balance.
    FormCheck check;
    if (closing) {
        // Closing accepts any whole rupiah amount, 0 included, since an empty drawer is a valid
        // count.
        check = financeFormCheck([amount] {
            return typedWholeRupiah(amount->text())
                       ? QStringList()
                       : QStringList{QStringLiteral("Masukkan jumlah uang tunai dalam rupiah, termasuk 0 jika kosong")};
        });
    } else if (movement) {
        check = financeFormCheck([amount, description, reason] {
            QStringList refusals;
            // Unreadable text becomes 0 via value_or, so both "abc" and "0" are refused the same
            // way.
            if (typedWholeRupiah(amount->text()).value_or(0) < 1)
                refusals << QStringLiteral("Masukkan jumlah rupiah lebih dari 0");
            // Length is counted after trimming: "  ab  " counts as 2 and is refused.
            if (description->text().trimmed().size() < 5)
                refusals << QStringLiteral("Keterangan minimal 5 karakter");
            if (reason->currentIndex() < 0)
                refusals << QStringLiteral("Pilih kategori");
            return refusals;
        });
    }
    auto asking = page->form(cashDialogTitle(action), fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return;

    SyncService& sync = page->workspace().sync();
    const QString actor = page->actorId();
    bool queued = false;
    std::optional<QString> failure;
    try {
        if (movement) {
            // Each send gets a new id. The category and label id come from the chosen reason's two
            // roles, and the label id is empty for a default category.
            const Json body = cashTransactionBody(
                QUuid::createUuid().toString(QUuid::WithoutBraces), jsonMemberText(drawer, "id"), action,
                reason->currentData(kCategoryRole).toString(), reason->currentData(kMovementLabelRole).toString(),
                numValue(Json(toStdString(amount->text()))), description->text().trimmed(), actor);
            auto writing = sync.financialWrite(QStringLiteral("/cash-transactions"), body);
            const Json answer = co_await std::move(writing);
            // Queued only when the answer carries offline set to true.
            queued = jsonMember(answer, "offline") == Json(true);
        } else {
            // Closing sends the counted cash as expectedBalance. Opening sends the recorded
            // balance as openingBalance.
            const QueryParameters query =
                closing ? QueryParameters{{QStringLiteral("closedBy"), actor},
                                          {QStringLiteral("expectedBalance"),
                                           QString::number(numValue(Json(toStdString(amount->text()))))}}
                        : QueryParameters{{QStringLiteral("assignedTo"), actor},
                                          {QStringLiteral("openingBalance"), QString::number(balance)}};
            auto acting = sync.financialAction(
                cashDrawerPath(drawer, closing ? QStringLiteral("/close") : QStringLiteral("/open")), query);
            // A false result from financialAction is treated as queued.
            queued = !(co_await std::move(acting));
        }
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    if (failure) {
        page->notice(QStringLiteral("Transaksi kas belum tersimpan: ") + *failure);
        co_return;
    }
    // The reload runs for both applied and queued writes, and the notice comes after it, once the
    // page has been rechecked.
    auto reloading = page->load();
    co_await std::move(reloading);
    if (page)
        page->notice(queued ? kQueuedCashNotice : QStringLiteral("Transaksi kas tersimpan."));
}

}  // namespace tessaly
