// The printed document of a stock transfer.

#include "core/app_error.h"
#include "core/clock.h"
#include "data/documents/receipt_service.h"
#include "domain/json_reading.h"
#include "pages/purchasing_stock/stock_transfers.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QPointer>

#include <nlohmann/json.hpp>

namespace tessaly {

QCoro::Task<> printStockTransfer(Workspace& workspace, ShellActions& actions, Json transfer)
{
    // The QPointer clears itself if the workspace is destroyed while the coroutine is suspended.
    // After each co_await, a null `alive` makes it return before it touches the workspace or
    // `actions`.
    const QPointer<Workspace> alive(&workspace);
    actions.notify(QStringLiteral("Menyiapkan dokumen transfer…"));
    const WorkspaceData& data = workspace.data();
    // The printer settings are copied once here. Building and printing then use the same values,
    // even across the suspension.
    const PrinterSettings settings = data.printerSetup;
    const QString jobName = QStringLiteral("Transfer Stok ") + jsonMemberText(transfer, "id");
    std::optional<QString> failure;
    PrintResult printed;
    try {
        // Only a paper width of exactly 58 is passed through. Any other value, such as 76, builds
        // the document at 80.
        auto building = ReceiptService::buildStockTransferDocument(workspace.cashierName(data.signedInUserId),
                                                                   data.company, settings.paperWidth == 58 ? 58 : 80,
                                                                   std::move(transfer), workspace.clock().now());
        QByteArray pdf = co_await std::move(building);
        if (!alive)
            co_return;
        auto printing = ReceiptService::printPdfBytes(*workspace.plugins().printing, std::move(pdf), jobName, settings);
        printed = co_await std::move(printing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!alive)
        co_return;
    // Exactly one notice is shown: the thrown error, the printer the job went to, or the print
    // result's own error.
    if (failure)
        actions.notify(QStringLiteral("Dokumen transfer gagal dibuat: ") + *failure);
    else if (printed.ok)
        actions.notify(QStringLiteral("Dokumen transfer dikirim ke ") + printed.printer);
    else
        actions.notify(QStringLiteral("Cetak dokumen transfer gagal: ") + printed.error);
}

}  // namespace tessaly
