/*
 * Coroutines behind the expense actions of the financial page. `createExpense` asks for a new
 * expense through a form and saves it on the device. `runExpenseAction` sends approve, reject or
 * mark-paid to the server, caches the resulting status locally and reloads the page.
 * `saveExpenseReceipt` downloads a receipt file and hands it to the file selector to save. Each
 * holds the page through a `QPointer`, re-checks it after every suspension and stops quietly when
 * it is gone, reporting failures with `page->notice`.
 */
#include "pages/financial/expenses_actions.h"

#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/finance_store.h"
#include "data/database/local_database.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/financial/cash_register_rules.h"
#include "pages/financial/central_server_need.h"
#include "pages/financial/expenses_receipt_block.h"
#include "pages/financial/expenses_rules.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "platform/file_selector.h"
#include "ui/form_field.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QUuid>

#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// A payment source: the code sent as paymentMethod, and its Indonesian label in the choice.
struct ExpensePaymentSource {
    const char* code;
    const char* text;
};

// The first entry, TUNAI, is the form's default, and it is the only source that needs a cash
// register.
const ExpensePaymentSource kExpensePaymentSources[] = {
    {"TUNAI", "Kas tunai"}, {"TRANSFER", "Bank / transfer"}, {"KARTU", "Kartu"}, {"QRIS", "QRIS"}};

// Maps the action to the status cached locally: "approve" gives APPROVED, "reject" gives REJECTED,
// and any other action, such as "mark-paid", gives PAID.
QString expenseDecisionStatus(const QString& action)
{
    if (action == QLatin1String("approve"))
        return QStringLiteral("APPROVED");
    return action == QLatin1String("reject") ? QStringLiteral("REJECTED") : QStringLiteral("PAID");
}

// The open registers of the expense's branch, as "name · balance".
void fillOpenRegisters(QComboBox* choice, const QList<Json>& drawers, const QString& branchId)
{
    // Only drawers with status ACTIVE whose branchId equals the expense's branch are listed. Each
    // item's data is the drawer id.
    for (const Json& drawer : drawers) {
        if (jsonMemberText(drawer, "status") == QLatin1String("ACTIVE") &&
            jsonMemberText(drawer, "branchId") == branchId)
            choice->addItem(
                jsonMemberText(drawer, "name") + QStringLiteral(" · ") + money(jsonMember(drawer, "currentBalance")),
                jsonMemberText(drawer, "id"));
    }
    // Nothing is preselected, so the form's check makes the user pick a register for cash
    // payments.
    choice->setCurrentIndex(-1);
}

// The mark-paid form: the parameters it adds, or nothing when the user cancelled.
QCoro::Task<std::optional<QueryParameters>> askExpensePayment(QPointer<FinancialManagementPage> page, Json expense)
{
    FinanceFormFields fields;
    QComboBox* source = fields.addChoice(QStringLiteral("expensePaymentSource"), QStringLiteral("Sumber pembayaran"));
    for (const ExpensePaymentSource& option : kExpensePaymentSources)
        source->addItem(QString::fromUtf8(option.text), QString::fromLatin1(option.code));
    source->setCurrentIndex(0);
    QComboBox* drawer = fields.addChoice(QStringLiteral("expensePaymentDrawer"), QStringLiteral("Bayar dari kas"));
    fillOpenRegisters(drawer, page->state().cashDrawers, expenseBranchId(expense));
    // `all().last()` is the field just added for the drawer choice; it is hidden whenever the
    // chosen source is not TUNAI.
    QWidget* drawerField = fields.all().last();
    QObject::connect(source, &QComboBox::currentIndexChanged, drawerField, [source, drawerField] {
        drawerField->setVisible(source->currentData().toString() == QLatin1String("TUNAI"));
    });
    fields.addText(QStringLiteral("expensePaymentAmount"),
                   QStringLiteral("Jumlah ") + money(jsonMember(expense, "amount")) +
                       QStringLiteral(" akan dicatat sebagai pembayaran biaya."));
    // A cash payment without a chosen register gives one message, which blocks saving; an empty
    // list lets the form close.
    auto check = financeFormCheck([source, drawer] {
        if (source->currentData().toString() == QLatin1String("TUNAI") && drawer->currentIndex() < 0)
            return QStringList{QStringLiteral("Pilih kas yang terbuka di cabang ini")};
        return QStringList();
    });
    auto asking = page->form(QStringLiteral("Pembayaran biaya"), fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    // Cancelling or losing the page yields nothing, so the caller sends no request.
    if (!saved || !page)
        co_return std::nullopt;
    const QString method = source->currentData().toString();
    // paymentMethod is always added; drawerId only for TUNAI, taken from the chosen item's data.
    QueryParameters added{{QStringLiteral("paymentMethod"), method}};
    if (method == QLatin1String("TUNAI"))
        added.append({QStringLiteral("drawerId"), drawer->currentData().toString()});
    co_return added;
}

// Why no receipt file can be uploaded now, with the reminder that the expense itself can still be saved; empty while
// the server's data is shown.
QString receiptUploadUnavailable(const FinancialManagementPage& page)
{
    // `centralServerNeed` gives nothing when the server's data is shown; then no reason is
    // returned and uploading stays available.
    const std::optional<QString> need =
        centralServerNeed(page, QStringLiteral("Unggah bukti"), QStringLiteral("Uploading a receipt"));
    if (!need)
        return {};
    const bool english = page.languageCode() == QLatin1String("en");
    return *need + (english ? QStringLiteral(" The expense can still be saved without a receipt file.")
                            : QStringLiteral(" Biaya tetap dapat disimpan tanpa berkas bukti."));
}

}  // namespace

QCoro::Task<> createExpense(QPointer<FinancialManagementPage> page)
{
    FinanceFormFields fields;
    // When `beginLocalRequestForm` gives no category, the coroutine ends without showing the form.
    const std::optional<LocalRequestCategory> category =
        beginLocalRequestForm(*page, fields, QStringLiteral("expenseCategory"), QString());
    if (!category)
        co_return;
    FieldOptions amountOptions;
    amountOptions.number = true;
    amountOptions.decimal = true;
    auto* amount = fields.add(new FormField(QStringLiteral("Jumlah"), amountOptions));
    amount->setObjectName(QStringLiteral("expenseAmount"));
    focusWhenShown(amount);
    auto* description = fields.add(new FormField(QStringLiteral("Keterangan")));
    description->setObjectName(QStringLiteral("expenseDescription"));
    auto* receipt = fields.add(new ExpenseReceiptBlock(
        page->workspace().sync(), page->workspace().plugins().fileSelector, receiptUploadUnavailable(*page)));
    // The receipt block's refusal, when it has one, is the form's only blocking message.
    auto check = financeFormCheck([receipt] {
        const std::optional<QString> refusal = receipt->refusal();
        return refusal ? QStringList{*refusal} : QStringList();
    });
    auto asking = page->form(QStringLiteral("Catat Biaya"), fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return;
    // The amount is checked only after the form closes. An unparsable value or one below 1, such
    // as "0", shows a notice and saves nothing.
    const std::optional<qint64> typed = parsePlainRupiah(amount->text());
    if (!typed || *typed < 1) {
        page->notice(QStringLiteral("Jumlah biaya harus lebih besar dari nol"));
        co_return;
    }
    OfflineExpense expense;
    // The expense gets a new random id without braces before it is stored on the device.
    expense.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    expense.branchId = page->branchId();
    expense.categoryId = category->chosenId();
    expense.categoryName = category->chosenName();
    expense.amount = *typed;
    expense.description = description->text().trimmed();
    // The date comes from the workspace clock, converted to local time, so the expense falls on
    // the till's local day.
    expense.expenseDate =
        financeDay(QDateTime::fromMSecsSinceEpoch(epochMillis(page->workspace().clock().now())).toLocalTime());
    expense.receiptUrl = receipt->link();
    expense.actorId = page->actorId();
    FinanceStore finance = page->workspace().database().finance();
    // `finishLocalRequest` gets the save task, the prefix for a failure notice and the text shown
    // on success.
    auto finishing =
        finishLocalRequest(page, finance.saveOfflineExpense(expense), QStringLiteral("Biaya belum tersimpan: "),
                           QStringLiteral("Biaya tersimpan di perangkat dan menunggu konfirmasi server."));
    co_await std::move(finishing);
}

QCoro::Task<> runExpenseAction(QPointer<FinancialManagementPage> page, Json expense, QString action)
{
    // approvedBy is sent with every action, and a rejection also carries a fixed reason.
    QueryParameters query{{QStringLiteral("approvedBy"), page->actorId()}};
    if (action == QLatin1String("reject"))
        query.append({QStringLiteral("reason"), QStringLiteral("Ditolak melalui back office")});
    // mark-paid first asks for the payment source; a cancelled form or a destroyed page stops
    // before any request is sent.
    if (action == QLatin1String("mark-paid")) {
        auto asking = askExpensePayment(page, expense);
        const std::optional<QueryParameters> payment = co_await std::move(asking);
        if (!payment || !page)
            co_return;
        query += *payment;
    }
    // For example "/expenses/<id>/approve", the id passed through `financePathSegment`.
    const QString path =
        QStringLiteral("/expenses/") + financePathSegment(jsonMemberText(expense, "id")) + QLatin1Char('/') + action;
    std::optional<QString> failure;
    // The error is only recorded here and handled after the try block, once the page has been
    // checked again.
    try {
        auto acting = page->workspace().sync().financialAction(path, query);
        co_await std::move(acting);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    if (failure) {
        page->notice(QStringLiteral("Perubahan status biaya belum dikonfirmasi. ") + *failure);
        co_return;
    }
    // After the server accepts, the decision is cached with the id, branch, derived status and
    // amount, and then the page reloads.
    const Json decision = {{"id", jsonMember(expense, "id")},
                           {"branchId", toStdString(expenseBranchId(expense))},
                           {"status", toStdString(expenseDecisionStatus(action))},
                           {"amount", jsonMember(expense, "amount")}};
    FinanceStore finance = page->workspace().database().finance();
    auto caching = finance.cacheExpenseDecisions({decision});
    co_await std::move(caching);
    if (!page)
        co_return;
    auto reloading = page->load();
    co_await std::move(reloading);
}

QCoro::Task<> saveExpenseReceipt(QPointer<FinancialManagementPage> page, QString path)
{
    // The file selector is taken while the page is surely alive, before the first suspension.
    FileSelector* files = page->workspace().plugins().fileSelector;
    std::optional<QString> written;
    std::optional<QString> failure;
    // The download and the save dialog share one try block, so a failure in either gives the same
    // "Bukti gagal diunduh" notice.
    try {
        auto downloading = page->workspace().sync().downloadExpenseReceipt(path);
        const QByteArray bytes = co_await std::move(downloading);
        if (!page)
            co_return;
        auto saving = files->saveFile(QStringLiteral("Pilih lokasi penyimpanan bukti biaya"),
                                      receiptSuggestedName(path), bytes, {});
        written = co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    // When `saveFile` gives no path and nothing failed, no notice is shown.
    if (failure)
        page->notice(QStringLiteral("Bukti gagal diunduh: ") + *failure);
    else if (written)
        page->notice(QStringLiteral("Bukti tersimpan: ") + *written);
}

}  // namespace tessaly
