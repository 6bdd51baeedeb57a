/*
 * Files a budget request as a local record awaiting sync, and sends an owner's approval or
 * rejection of a budget to the server. createBudget starts from the shared local-request form,
 * which supplies the category, and adds amount, warning-percent and note fields. It validates only
 * after the form closes, then hands the built record to finishLocalRequest. decideBudget writes a
 * decision to the budget's path and reloads the page only when that write succeeded. Both check
 * the page pointer after each await, since the page may be gone by then.
 */
#include "pages/financial/expenses_actions.h"

#include "core/text_format.h"
#include "data/database/finance_store.h"
#include "data/database/local_database.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/financial/cash_register_rules.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "ui/form_field.h"
#include "workspace/workspace.h"

#include <QUuid>

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

constexpr double kDefaultBudgetWarningPercent = 80;

// The warning percent as typed: a decimal number, 80 when the text is none; nothing outside above 0 to 100.
std::optional<qint64> budgetWarningPercent(const QString& text)
{
    // Any unparsable text, not just empty text, falls back to the default. Non-finite results such
    // as "inf" are refused, and so are 0 and anything over 100. An accepted value is then rounded
    // by roundHalfAwayFromZero.
    bool read = false;
    double percent = text.trimmed().toDouble(&read);
    if (!read)
        percent = kDefaultBudgetWarningPercent;
    if (!std::isfinite(percent) || percent <= 0 || percent > 100)
        return std::nullopt;
    return roundHalfAwayFromZero(percent);
}

}  // namespace

QCoro::Task<> createBudget(QPointer<FinancialManagementPage> page)
{
    FinanceFormFields fields;
    const std::optional<LocalRequestCategory> category =
        beginLocalRequestForm(*page, fields, QStringLiteral("budgetCategory"), QStringLiteral("Kategori biaya"));
    // Without a category there is nothing to file the budget under, so the form is never shown.
    if (!category)
        co_return;
    FieldOptions numberOptions;
    numberOptions.number = true;
    numberOptions.decimal = true;
    auto* amount = fields.add(new FormField(QStringLiteral("Nilai anggaran"), numberOptions));
    amount->setObjectName(QStringLiteral("budgetAmount"));
    focusWhenShown(amount);
    auto* warning = fields.add(new FormField(QStringLiteral("Peringatan pada persen"), numberOptions));
    warning->setObjectName(QStringLiteral("budgetWarningPercent"));
    // The prefilled text matches the default used when the field cannot be parsed.
    warning->setText(QStringLiteral("80"));
    auto* note = fields.add(new FormField(QStringLiteral("Catatan")));
    note->setObjectName(QStringLiteral("budgetNote"));
    auto asking = page->form(QStringLiteral("Ajukan Anggaran"), fields.all());
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return;
    // Checks run only after the form closes. A bad amount (below 1 or unreadable) or percent ends
    // the flow with a notice instead of reopening the form.
    const std::optional<qint64> typedAmount = parsePlainRupiah(amount->text());
    const std::optional<qint64> warningPercent = budgetWarningPercent(warning->text());
    if (!typedAmount || *typedAmount < 1 || !warningPercent) {
        page->notice(QStringLiteral("Nilai anggaran atau persen peringatan tidak valid."));
        co_return;
    }
    OfflineBudget budget;
    // The id is made here because the record is saved locally first and must be identifiable
    // before any sync.
    budget.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    budget.branchId = page->branchId();
    budget.categoryId = category->chosenId();
    budget.categoryName = category->chosenName();
    // The period comes from the page's current period, reduced to days by financeDay.
    budget.periodStart = financeDay(page->state().periodStart);
    budget.periodEnd = financeDay(page->state().periodEnd);
    budget.amount = *typedAmount;
    budget.warningPercent = *warningPercent;
    budget.note = note->text().trimmed();
    budget.actorId = page->actorId();
    FinanceStore finance = page->workspace().database().finance();
    auto finishing =
        finishLocalRequest(page, finance.saveOfflineBudget(budget), QStringLiteral("Anggaran belum tersimpan: "),
                           QStringLiteral("Anggaran disimpan lokal; menunggu sinkronisasi"));
    co_await std::move(finishing);
}

QCoro::Task<> decideBudget(QPointer<FinancialManagementPage> page, Json budget, QString status)
{
    // Any status other than "APPROVED" gets the rejection reason and notice, but the status itself
    // is sent unchanged.
    const bool approve = status == QLatin1String("APPROVED");
    const Json body = {{"status", toStdString(status)}, {"reason", approve ? "" : "Ditolak oleh pemilik"}};
    const QString path =
        QStringLiteral("/budgets/") + financePathSegment(jsonMemberText(budget, "id")) + QStringLiteral("/decision");
    // The error is only recorded here, so that the page pointer can be rechecked before any notice
    // is shown.
    std::optional<QString> failure;
    try {
        auto writing = page->workspace().sync().financialWrite(path, body);
        co_await std::move(writing);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    if (failure) {
        page->notice(*failure);
        co_return;
    }
    page->notice(approve ? QStringLiteral("Anggaran disetujui") : QStringLiteral("Anggaran ditolak"));
    // Reloading happens only after a successful decision, so a failure leaves the current list
    // untouched.
    auto reloading = page->load();
    co_await std::move(reloading);
}

}  // namespace tessaly
