/*
 * Runs the dialogs that change the cash setup: renaming, deactivating or reactivating a register,
 * creating one, and adding a cash reason or an expense category. Each coroutine builds its fields
 * with FinanceFormFields and awaits the page's form. It then posts through the workspace's sync
 * service and, on success, reloads the page or shows a notice. The page can be destroyed during
 * any co_await, so after each suspension the QPointer is checked before the page is used again. A
 * failed write becomes a notice that starts with what was not saved.
 */
#include "pages/financial/cash_register_actions.h"

#include "core/app_error.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/user_notice.h"
#include "pages/financial/cash_register_rules.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "ui/form_field.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// One shared length cap for register and category names, applied to the line edit inside each
// limited field.
constexpr int kFinanceNameMaxLength = 120;

// The cap is set only when the FormField holds a QLineEdit child; the text and object name are set
// either way.
FormField* addLimitedName(FinanceFormFields& fields, const QString& label, const QString& objectName,
                          const QString& text = {})
{
    auto* name = fields.add(new FormField(label));
    name->setObjectName(objectName);
    name->setText(text);
    if (auto* line = name->findChild<QLineEdit*>())
        line->setMaxLength(kFinanceNameMaxLength);
    return name;
}

// SETTINGS and any unknown code fall through to the rename title.
QString cashRegisterEditTitle(const QString& action)
{
    if (action == QLatin1String("DEACTIVATE"))
        return QStringLiteral("Nonaktifkan kas");
    if (action == QLatin1String("REACTIVATE"))
        return QStringLiteral("Aktifkan kembali kas");
    return QStringLiteral("Edit nama kas");
}

// Sends one write; its failure's text, or nothing when it was accepted.
QCoro::Task<std::optional<QString>> financeWriteFailure(SyncService& sync, QString path, Json body)
{
    std::optional<QString> failure;
    // Any std::exception thrown while starting or awaiting the write is turned into text by
    // financeFailureText. A failure therefore returns normally instead of propagating to the
    // caller.
    try {
        auto writing = sync.financialWrite(path, std::move(body));
        co_await std::move(writing);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    co_return failure;
}

}  // namespace

// Only SETTINGS gets an editable name. Deactivate and reactivate show the current name with a note
// that the history stays, then send that unchanged name back.
QCoro::Task<> editCashRegister(QPointer<FinancialManagementPage> page, Json drawer, QString action)
{
    const QString currentName = jsonMemberText(drawer, "name");
    FinanceFormFields fields;
    FormField* name = nullptr;
    if (action == QLatin1String("SETTINGS"))
        name = addLimitedName(fields, QStringLiteral("Nama kas"), QStringLiteral("cashRegisterName"), currentName);
    else
        fields.addText(QStringLiteral("cashRegisterKeepsHistory"),
                       currentName + QStringLiteral(" · Riwayat mutasi tetap tersedia."));
    auto asking = page->form(cashRegisterEditTitle(action), fields.all());
    const bool saved = co_await std::move(asking);
    // The page may have closed while the dialog was open; returning here keeps the page from being
    // used after it is gone.
    if (!saved || !page)
        co_return;
    const QString newName = (name ? name->text() : currentName).trimmed();
    // A blank name, whether typed or stored, ends the action without any request.
    if (newName.isEmpty())
        co_return;
    // A rename sends only the name. DEACTIVATE adds active false and REACTIVATE adds active true.
    // For example, reactivating "Kas 1" posts {name:"Kas 1", active:true} to
    // /cash-drawers/<encoded id>/settings.
    Json body = {{"name", toStdString(newName)}};
    if (action != QLatin1String("SETTINGS"))
        body["active"] = action == QLatin1String("REACTIVATE");
    const QString path = QStringLiteral("/cash-drawers/") + financePathSegment(jsonMemberText(drawer, "id")) +
                         QStringLiteral("/settings");
    auto writing = financeWriteFailure(page->workspace().sync(), path, std::move(body));
    const std::optional<QString> failure = co_await std::move(writing);
    if (!page)
        co_return;
    if (failure) {
        page->notice(QStringLiteral("Perubahan kas belum tersimpan. ") + *failure);
        co_return;
    }
    // Only a successful write reloads, so the cards redraw from the server's new state.
    auto reloading = page->load();
    co_await std::move(reloading);
}

QCoro::Task<> createCashRegister(QPointer<FinancialManagementPage> page)
{
    // With no branch known there is nothing to assign the register to, so the form is never shown.
    if (page->workspace().data().branchList.isEmpty()) {
        page->notice(QStringLiteral("Cabang belum tersedia"));
        co_return;
    }
    FinanceFormFields fields;
    QComboBox* branch = fields.addChoice(QStringLiteral("cashRegisterBranch"), QStringLiteral("Cabang"));
    // The branch box holds only the page's active branch and is disabled. It shows where the
    // register will go but does not let the user choose.
    branch->addItem(page->branchLabel(), page->branchId());
    branch->setEnabled(false);
    FormField* name = addLimitedName(fields, QStringLiteral("Nama kas"), QStringLiteral("cashRegisterName"));
    fields.addText(QStringLiteral("cashRegisterStartNote"),
                   QStringLiteral("Saldo awal Rp0. Pilih Kas masuk untuk mencatat uang awal."), "muted");
    auto asking = page->form(QStringLiteral("Kas Tunai Baru"), fields.all());
    const bool saved = co_await std::move(asking);
    // A blank name cancels without a notice; nothing is sent.
    if (!saved || !page || name->text().trimmed().isEmpty())
        co_return;
    // The opening balance is fixed at 0, matching the note shown in the form. The page's actor
    // becomes the assignee.
    Json body = {{"branchId", toStdString(page->branchId())},
                 {"name", toStdString(name->text().trimmed())},
                 {"currentBalance", 0},
                 {"assignedTo", toStdString(page->actorId())}};
    std::optional<QString> failure;
    try {
        auto writing = page->workspace().sync().financialWrite(QStringLiteral("/cash-drawers"), std::move(body));
        co_await std::move(writing);
    } catch (const std::exception& error) {
        // This path builds its own notice from errorText and userNotice. It picks English only
        // while the page still exists and its language code is "en".
        failure = userNotice(errorText(error), page && page->languageCode() == QLatin1String("en"));
    }
    if (!page)
        co_return;
    if (failure) {
        page->notice(QStringLiteral("Kas belum dibuat. ") + *failure);
        co_return;
    }
    auto reloading = page->load();
    co_await std::move(reloading);
}

QCoro::Task<> addFinanceCategory(QPointer<FinancialManagementPage> page, QString direction)
{
    // An empty direction means an expense category. IN or OUT means a cash reason, which also
    // needs a ledger treatment.
    const bool cashReason = !direction.isEmpty();
    FinanceFormFields fields;
    FormField* name = addLimitedName(fields, QStringLiteral("Nama kategori"), QStringLiteral("categoryName"));
    QComboBox* treatment = nullptr;
    if (cashReason) {
        treatment = fields.addChoice(QStringLiteral("categoryTreatment"), QStringLiteral("Perlakuan di buku besar"));
        for (const CashCategory& category : defaultCashCategories(direction))
            treatment->addItem(category.label, category.code);
        // Index -1 leaves no treatment chosen, so the check below refuses to save until the user
        // picks one.
        treatment->setCurrentIndex(-1);
    }
    // treatment is null for expense categories, so there only the name rule can refuse.
    auto check = financeFormCheck([name, treatment] {
        QStringList refusals;
        if (name->text().trimmed().isEmpty())
            refusals << QStringLiteral("Masukkan nama");
        if (treatment && treatment->currentIndex() < 0)
            refusals << QStringLiteral("Pilih perlakuan");
        return refusals;
    });
    auto asking = page->form(cashReason ? QStringLiteral("Tambah kategori kas") : QStringLiteral("Tambah pos biaya"),
                             fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return;
    const std::string typedName = toStdString(name->text().trimmed());
    // Example: direction OUT with treatment BANK_DEPOSIT posts {name, direction:"OUT",
    // category:"BANK_DEPOSIT"} to /cash-movement-labels. An expense category posts {name,
    // description:""} to /expense-categories.
    const Json body = cashReason ? Json{{"name", typedName},
                                        {"direction", toStdString(direction)},
                                        {"category", toStdString(treatment->currentData().toString())}}
                                 : Json{{"name", typedName}, {"description", ""}};
    auto writing = financeWriteFailure(
        page->workspace().sync(),
        cashReason ? QStringLiteral("/cash-movement-labels") : QStringLiteral("/expense-categories"), body);
    const std::optional<QString> failure = co_await std::move(writing);
    if (!page)
        co_return;
    if (failure) {
        page->notice(QStringLiteral("Kategori belum tersimpan. ") + *failure);
        co_return;
    }
    // Only a new expense category reloads the page; a new cash reason goes straight to the success
    // notice.
    if (!cashReason) {
        auto reloading = page->load();
        co_await std::move(reloading);
        if (!page)
            co_return;
    }
    page->notice(QStringLiteral("Kategori tersimpan di server."));
}

}  // namespace tessaly
