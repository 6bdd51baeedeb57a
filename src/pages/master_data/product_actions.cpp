/*
 * Builds the products page's "Lainnya" and row menus from the user's rights and sends each chosen
 * key to its dialog or job; archiveProduct confirms with the user, archives through master_changes
 * and reloads the shell. The keys link the two halves, so each builder's keys must match the
 * strings its run function tests.
 */
#include "pages/master_data/product_actions.h"

#include "core/app_locale.h"
#include "pages/master_data/master_import.h"
#include "pages/master_data/master_record_changes.h"
#include "pages/purchasing_stock/stock_card_dialog.h"
#include "pages/purchasing_stock/stock_count_dialog.h"
#include "pages/purchasing_stock/stock_count_review.h"
#include "pages/purchasing_stock/stock_count_sheet_printing.h"
#include "pages/selling/product_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/lists/list_pages.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QPointer>
#include <QWidget>

namespace tessaly {

namespace {

// Awaits the product dialog and drops its result, giving the row dispatcher a plain Task<>.
QCoro::Task<> editProduct(Workspace& workspace, ShellActions& actions, Product product)
{
    auto editing = runProductDialog(workspace, actions, std::move(product));
    co_await std::move(editing);
}

}  // namespace

QList<ProductMenuEntry> moreMenuEntries(bool canManageOperations, bool canApproveShifts)
{
    // The order of the appends below is the menu's order, with the stock card always first.
    QList<ProductMenuEntry> entries{
        {QStringLiteral("stock_card"), tx(QStringLiteral("Kartu stok"), QStringLiteral("Stock Card"))}};
    if (canManageOperations) {
        entries.append(
            {QStringLiteral("opname"), tx(QStringLiteral("Opname barcode"), QStringLiteral("Barcode Stocktake"))});
        entries.append({QStringLiteral("print_opname"),
                        tx(QStringLiteral("Cetak lembar opname"), QStringLiteral("Print Stocktake Sheet"))});
    }
    if (canApproveShifts) {
        entries.append({QStringLiteral("review_opname"),
                        tx(QStringLiteral("Persetujuan stok opname"), QStringLiteral("Review stock counts"))});
    }
    // The template entry sits between the review and the import and is offered to every user.
    entries.append({QStringLiteral("template"),
                    tx(QStringLiteral("Unduh template Excel"), QStringLiteral("Download Excel Template"))});
    if (canManageOperations)
        entries.append({QStringLiteral("import"), tx(QStringLiteral("Impor Excel"), QStringLiteral("Import Excel"))});
    return entries;
}

// Not a coroutine: each branch returns the chosen job's task as it is, and an unknown or empty key
// falls through to the template download.
QCoro::Task<> runMoreMenuEntry(Workspace& workspace, ShellActions& actions, QWidget* window, QString key)
{
    if (key == QLatin1String("stock_card"))
        return runStockCardDialog(workspace, window);
    if (key == QLatin1String("opname"))
        return runBarcodeStockCount(workspace, actions, window);
    if (key == QLatin1String("print_opname"))
        return printStockCountSheet(workspace, actions, window);
    if (key == QLatin1String("review_opname"))
        return runStockCountReview(workspace, actions, window);
    if (key == QLatin1String("import"))
        return importExcel(workspace, actions, window, listPage::kProducts);
    return downloadExcelTemplate(workspace, actions, listPage::kProducts);
}

QList<ProductMenuEntry> rowMenuEntries(bool compactCard)
{
    QList<ProductMenuEntry> entries{
        {QStringLiteral("opname"), tx(QStringLiteral("Stok opname"), QStringLiteral("Stock count"))},
        {QStringLiteral("edit"), tx(QStringLiteral("Ubah produk"), QStringLiteral("Edit product"))}};
    // compactCard changes only the last entry's key and label; both keys end in the same archive.
    if (compactCard)
        entries.append({QStringLiteral("delete"), tx(QStringLiteral("Nonaktifkan"), QStringLiteral("Deactivate"))});
    else
        entries.append(
            {QStringLiteral("archive"), tx(QStringLiteral("Arsipkan produk"), QStringLiteral("Archive product"))});
    return entries;
}

QCoro::Task<> runRowMenuEntry(Workspace& workspace, ShellActions& actions, QWidget* window, QString key,
                              Product product)
{
    if (key == QLatin1String("opname"))
        return runStockCount(workspace, actions, window, std::move(product));
    if (key == QLatin1String("edit"))
        return editProduct(workspace, actions, std::move(product));
    // Every key other than "opname" and "edit", including "delete" and an unknown key, archives
    // the product.
    return archiveProduct(workspace, actions, window, std::move(product));
}

QCoro::Task<> archiveProduct(Workspace& workspace, ShellActions& actions, QWidget* window, Product product)
{
    // The window is watched, not the workspace: once it is gone after the question or the archive,
    // nothing more runs.
    const QPointer<QWidget> shown(window);
    // The question's body is built in Indonesian only, while the title and buttons follow tx.
    auto asking = askConfirmation(
        window, {QStringLiteral("archiveProductQuestion"),
                 tx(QStringLiteral("Arsipkan produk?"), QStringLiteral("Archive product?")),
                 QStringLiteral("Produk ") + product.name + QStringLiteral(" (") + product.id +
                     QStringLiteral(") akan disembunyikan dari daftar aktif. Riwayat transaksi dan stok tetap "
                                    "tersimpan."),
                 tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                 tx(QStringLiteral("Arsipkan"), QStringLiteral("Archive")), QStringLiteral("archive")});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown)
        co_return;
    // No try here, so an archive error escapes to the caller and skips the reload.
    auto archiving = master_changes::archiveRecord(workspace, listPage::kProducts, product.id, product.name);
    co_await std::move(archiving);
    if (!shown)
        co_return;
    auto reloading = actions.reload();
    co_await std::move(reloading);
}

}  // namespace tessaly
