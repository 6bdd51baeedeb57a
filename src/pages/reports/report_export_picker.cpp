/*
 * Runs the reports page's export flow as one coroutine: read expense categories, show the export
 * dialog, download the chosen report, offer a save location, then notify. After each await it
 * checks a guarded pointer to the page and one to the workspace, and stops when one it needs is
 * gone, because either can be destroyed while the coroutine is suspended. Exceptions from the
 * download or the save are caught and become a notice in the interface language.
 */
#include "pages/reports/report_export_picker.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/clock.h"
#include "data/sync/sync_service.h"
#include "pages/reports/report_export_dialog.h"
#include "pages/reports/report_export_options.h"
#include "platform/file_selector.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"
#include "workspace/workspace_support.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

QString exportFailureText(const std::exception& error)
{
    // AppError carries its own message. Any other exception falls back to what(), read as UTF-8.
    if (const auto* known = dynamic_cast<const AppError*>(&error))
        return known->message();
    return QString::fromUtf8(error.what());
}

// The central expense categories for roles that may view central reports; a failed read gives none, silently.
QCoro::Task<QList<Json>> expenseCategoriesOrNone(Workspace& workspace)
{
    // Other roles make no request, so their category filter list is empty.
    if (!workspace.canViewCentralReports())
        co_return {};
    auto reading = guardedRead(QStringLiteral("expense categories"),
                               workspace.sync().financialList(QStringLiteral("/expense-categories")));
    std::optional<QList<Json>> categories = co_await std::move(reading);
    // A failed read arrives here as no value and is treated like no categories.
    co_return categories.value_or(QList<Json>{});
}

}  // namespace

QCoro::Task<> openReportExportPicker(Workspace& workspace, ShellActions& actions, QWidget* page,
                                     std::optional<ReportPeriod> appliedRange, std::function<void(bool)> downloading)
{
    // Guarded pointers let the later checks see whether the page or the workspace was destroyed
    // during an await.
    const QPointer<QWidget> alive(page);
    const QPointer<Workspace> session(&workspace);
    const WorkspaceData& data = workspace.data();
    const QString branchId = data.activeBranchId;
    // Today's date comes from the workspace clock, converted from epoch milliseconds to a local
    // date.
    const QDate today = QDateTime::fromMSecsSinceEpoch(epochMillis(workspace.clock().now())).date();
    // Without an applied range, the period runs from the first of the current month to today.
    const ReportPeriod period = appliedRange.value_or(ReportPeriod{QDate(today.year(), today.month(), 1), today});

    auto categoryReading = expenseCategoriesOrNone(workspace);
    const QList<Json> categories = co_await std::move(categoryReading);
    if (!alive || !session)
        co_return;

    // `data` refers into the workspace, so it is read only after the check above showed the
    // workspace still alive.
    const ReportFilterOptions filterOptions =
        reportFilterOptions(data.productList, data.customerList, data.supplierList, categories);

    // Falls back to the raw id when no branch in the list has it.
    QString branchLabel = branchId;
    for (const Branch& branch : data.branchList) {
        if (branch.id == branchId) {
            branchLabel = branch.name;
            break;
        }
    }
    const QString language = AppLocale::instance().languageCode();
    auto asking = showReportExportDialog(page, branchLabel, period.start, period.end,
                                         workspace.activeRole() == QLatin1String("kasir"), language, filterOptions);
    const std::optional<ReportExportChoice> choice = co_await std::move(asking);
    // A cancelled dialog gives no choice and ends the flow silently.
    if (!choice || !alive || !session)
        co_return;

    const bool english = language == QLatin1String("en");
    QString failure;
    try {
        if (downloading)
            downloading(true);
        auto fetching =
            workspace.sync().downloadOperationsReport(choice->report, choice->format, branchId, choice->filters,
                                                      choice->range.start, choice->range.end, language);
        const QByteArray bytes = co_await std::move(fetching);
        // The busy indication ends as soon as the bytes arrive, before the save dialog opens, and
        // only while the page still exists.
        if (downloading && alive)
            downloading(false);
        if (!alive || !session)
            co_return;
        // The party id is passed empty, so the name has no party part.
        const QString name =
            reportExportFileName(choice->report, {}, choice->range.start, choice->range.end, choice->format);
        auto saving =
            workspace.plugins().fileSelector->saveFile(english ? QStringLiteral("Choose where to save the report")
                                                               : QStringLiteral("Pilih lokasi penyimpanan laporan"),
                                                       name, bytes, {});
        const std::optional<QString> path = co_await std::move(saving);
        // No path means the save dialog was dismissed, and nothing is reported.
        if (path && alive)
            actions.notify((english ? QStringLiteral("Report saved: ") : QStringLiteral("Laporan tersimpan: ")) +
                           *path);
    } catch (const std::exception& error) {
        failure = exportFailureText(error);
    }
    // A successful run leaves failure empty and ends here. A failure also ends silently once the
    // page is gone.
    if (failure.isEmpty() || !alive)
        co_return;
    // Ends the busy indication again for a failure thrown before the earlier call was reached.
    if (downloading)
        downloading(false);
    actions.notify((english ? QStringLiteral("Export failed: ") : QStringLiteral("Ekspor gagal: ")) + failure);
}

}  // namespace tessaly
