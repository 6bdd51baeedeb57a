/*
 * Lets users who manage operations print a stock count sheet. The distinct product categories fill
 * a dialog that asks for the category, blind mode and A4. The chosen products are then laid out
 * into a PDF while a progress dialog polls a shared atomic counter that the builder's callback
 * updates. A4 sheets print through the system print dialog and roll sheets through the receipt
 * printer with the stored printer settings. A QPointer to the workspace is checked after every
 * await, so a workspace destroyed mid-flow ends the task quietly.
 */
#include "pages/purchasing_stock/stock_count_sheet_printing.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/clock.h"
#include "data/documents/receipt_service.h"
#include "pages/master_data/master_work_dialog.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tessaly {

namespace {

constexpr int kSheetOptionsWidth = 440;
// Passed as the paper width for an A4 sheet, in place of the roll widths 58 or 80 chosen at the
// paper step.
constexpr int kSheetA4 = 210;
// How often the window reads how far the build has come.
constexpr int kSheetProgressPollMs = 100;
// The same job name is used for both the A4 and the roll print paths.
const QString kSheetJobName = QStringLiteral("Lembar Stok Opname");

// This text is both the first choice in the list and the marker stockCountSheetProducts compares
// against. A product whose trimmed category is this same text adds a second identical entry, and
// either entry selects all products.
QString allCategoriesText()
{
    return QStringLiteral("Semua kategori");
}

struct SheetOptions {
    QString category;
    // Both switches start checked, matching these defaults.
    bool blind = true;
    bool a4 = true;
};

QCheckBox* sheetSwitch(const QString& objectName, const QString& text, SellingDialog& dialog, const QString& note)
{
    // The label is mnemonic-escaped so an '&' in it shows as text instead of becoming a shortcut.
    // Each switch is followed by its muted explanatory note.
    auto* box = new QCheckBox(escapeMnemonic(text));
    box->setObjectName(objectName);
    box->setChecked(true);
    dialog.content()->addWidget(box);
    dialog.content()->addWidget(purchasingLabel(note, "muted"));
    return box;
}

// The categories are taken by value so they live in the coroutine frame across the await.
QCoro::Task<std::optional<SheetOptions>> askSheetOptions(QWidget* window, QStringList categories)
{
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        window, tx(QStringLiteral("Cetak Lembar Stok Opname"), QStringLiteral("Print Stock Count Sheet")),
        QStringLiteral("stockCountSheetDialog"), kSheetOptionsWidth));
    auto* category = new QComboBox;
    category->setObjectName(QStringLiteral("stockCountSheetCategory"));
    category->addItems(categories);
    dialog->content()->addWidget(captionedField(QStringLiteral("Kategori"), category));
    QCheckBox* blind = sheetSwitch(QStringLiteral("stockCountSheetBlind"),
                                   tx(QStringLiteral("Mode hitung buta"), QStringLiteral("Blind count mode")), *dialog,
                                   QStringLiteral("Stok sistem disembunyikan agar hitungan petugas lebih objektif."));
    QCheckBox* a4 =
        sheetSwitch(QStringLiteral("stockCountSheetA4"), tx(QStringLiteral("Lembar A4"), QStringLiteral("A4 Sheet")),
                    *dialog, QStringLiteral("Tabel luas untuk jumlah fisik, selisih, dan catatan."));
    purchase_buttons::addCancel(*dialog);
    QPushButton* print = purchase_buttons::addConfirm(*dialog, QStringLiteral("stockCountSheetPrint"),
                                                      tx(QStringLiteral("Cetak"), QStringLiteral("Print")));
    print->setIcon(iconNamed(QStringLiteral("print"), theme::kSurface));
    // QCoro tasks start when created, so the dialog is already running when focus moves to the
    // category box.
    auto running = runSellingDialog(dialog.data());
    category->setFocus();
    const int code = co_await std::move(running);
    // Any result other than kConfirmed, such as cancel or closing the dialog, yields no options.
    if (code != purchase_buttons::kConfirmed)
        co_return std::nullopt;
    co_return SheetOptions{category->currentText(), blind->isChecked(), a4->isChecked()};
}

// Falls back to the raw active branch id when no listed branch has it, so the sheet always carries
// some branch label.
QString branchLabelOf(const WorkspaceData& data)
{
    for (const Branch& branch : data.branchList) {
        if (branch.id == data.activeBranchId)
            return branch.name;
    }
    return data.activeBranchId;
}

// Builds the sheet off the window's thread while a dialog shows how many products are laid out.
QCoro::Task<QByteArray> buildWithProgress(Workspace& workspace, QWidget* window, SheetOptions options,
                                          QList<Product> products)
{
    const WorkspaceData& data = workspace.data();
    const qsizetype total = products.size();
    // Shared so the builder's callback and the timer lambda each hold the counter. It is atomic
    // because the callback runs off the window's thread while the timer reads it on the window's
    // thread.
    auto done = std::make_shared<std::atomic<qsizetype>>(0);
    // Guarded by a QPointer because the dialog may be destroyed while the build is awaited; it is
    // checked before the final update.
    const QPointer<MasterWorkDialog> shown = new MasterWorkDialog(
        window, tx(QStringLiteral("Cetak Lembar Stok Opname"), QStringLiteral("Print Stock Count Sheet")),
        QStringLiteral("Menyiapkan lembar opname…"));
    shown->setObjectName(QStringLiteral("stockCountSheetProgress"));
    shown->showProgress(0, total);
    shown->open();
    // Parented to the dialog, so the timer stops and is deleted along with it.
    auto* poll = new QTimer(shown);
    QObject::connect(poll, &QTimer::timeout, shown, [shown, done, total] { shown->showProgress(done->load(), total); });
    poll->start(kSheetProgressPollMs);

    // A4 always uses kSheetA4. A roll uses 58 only when the printer setup says exactly 58; any
    // other width, such as 76, gives 80.
    const int paper = options.a4 ? kSheetA4 : (data.printerSetup.paperWidth == 58 ? 58 : 80);
    std::exception_ptr failure;
    QByteArray pdf;
    // Failures are caught and rethrown only after the dialog is closed, so the progress dialog
    // goes away whether the build succeeds or throws.
    try {
        auto building = ReceiptService::buildStockCountSheet(
            workspace.cashierName(data.signedInUserId), options.blind, branchLabelOf(data), data.company, paper,
            std::move(products), workspace.clock().now(), [done](qsizetype laidOut) { done->store(laidOut); });
        pdf = co_await std::move(building);
    } catch (...) {
        failure = std::current_exception();
    }
    if (shown) {
        // One last read, so the dialog shows the final count before it is accepted.
        shown->showProgress(done->load(), total);
        shown->accept();
        shown->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return pdf;
}

}  // namespace

// Products with categories " Food", "Drink", "" and "Food" give ["Semua kategori", "Drink",
// "Food"]. The all-choice is added after sorting so it always stays first.
QStringList stockCountSheetCategories(const QList<Product>& products)
{
    QSet<QString> seen;
    QStringList categories;
    for (const Product& product : products) {
        const QString category = product.category.trimmed();
        if (!category.isEmpty() && !seen.contains(category)) {
            seen.insert(category);
            categories.append(category);
        }
    }
    std::sort(categories.begin(), categories.end());
    categories.prepend(allCategoriesText());
    return categories;
}

QList<Product> stockCountSheetProducts(const QList<Product>& products, const QString& category)
{
    // The all-choice returns the list unchanged. Other choices compare against each product's
    // trimmed category.
    if (category == allCategoriesText())
        return products;
    QList<Product> chosen;
    for (const Product& product : products) {
        if (product.category.trimmed() == category)
            chosen.append(product);
    }
    return chosen;
}

QCoro::Task<> printStockCountSheet(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    // The permission is checked before any dialog opens.
    if (!workspace.canManageOperations()) {
        actions.notify(QStringLiteral("Hanya Admin/Supervisor yang dapat mencetak lembar opname"));
        co_return;
    }
    // Checked after each await, so nothing touches the workspace once it has been destroyed.
    const QPointer<Workspace> alive(&workspace);
    auto asking = askSheetOptions(window, stockCountSheetCategories(workspace.data().productList));
    const std::optional<SheetOptions> options = co_await std::move(asking);
    if (!options || !alive)
        co_return;
    QList<Product> products = stockCountSheetProducts(workspace.data().productList, options->category);
    // A category with no products ends with a notice and builds nothing.
    if (products.isEmpty()) {
        actions.notify(QStringLiteral("Tidak ada produk pada kategori yang dipilih"));
        co_return;
    }
    actions.notify(QStringLiteral("Menyiapkan lembar opname…"));

    // Copied before the awaits, so the roll print uses the setup as it stood when printing began.
    const PrinterSettings settings = workspace.data().printerSetup;
    std::optional<QString> failure;
    PrintResult printed;
    // Build and print exceptions both become PrintResult::failed below, so every failure reaches
    // the same notice.
    try {
        auto building = buildWithProgress(workspace, window, *options, std::move(products));
        QByteArray pdf = co_await std::move(building);
        if (!alive)
            co_return;
        Printing& plugin = *workspace.plugins().printing;
        auto printing = options->a4 ? ReceiptService::printWithDialog(plugin, std::move(pdf), kSheetJobName)
                                    : ReceiptService::printPdfBytes(plugin, std::move(pdf), kSheetJobName, settings);
        printed = co_await std::move(printing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!alive)
        co_return;
    if (failure)
        printed = PrintResult::failed(*failure);
    // A successful A4 print shows no notice. A successful roll print names the printer it went to.
    if (!printed.ok)
        actions.notify(QStringLiteral("Cetak lembar opname gagal: ") + printed.error);
    else if (!options->a4)
        actions.notify(QStringLiteral("Lembar opname dikirim ke ") + printed.printer);
}

}  // namespace tessaly
