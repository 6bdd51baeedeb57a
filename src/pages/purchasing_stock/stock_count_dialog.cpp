/*
 * Runs the stock count flows. A permission check comes first, then a dialog asks for the physical
 * count and a reason. readStockCountEntry checks those texts, StockStore records the adjustment,
 * and a workspace reload and a notice follow. The barcode flow asks for a code, looks the product
 * up in the active branch through ProductStore, then runs the same count flow. A QPointer check
 * after each await keeps the code from touching a destroyed workspace.
 */
#include "pages/purchasing_stock/stock_count_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/text_format.h"
#include "data/database/local_database.h"
#include "data/database/product_store.h"
#include "data/database/stock_store.h"
#include "domain/user_notice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/stock_count_rules.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int kStockCountWidth = 440;
constexpr int kBarcodeEntryWidth = 480;

// Runs the count dialog; the count and reason as typed, or nothing when cancelled.
struct TypedStockCount {
    QString count;
    QString reason;
};

QCoro::Task<std::optional<TypedStockCount>> askStockCount(QWidget* window, Product product)
{
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        window, QStringLiteral("Stok Opname · ") + product.name, QStringLiteral("stockCountDialog"), kStockCountWidth));
    QLabel* systemStock =
        purchasingLabel(tx(QStringLiteral("Stok sistem"), QStringLiteral("System Stock")) + QStringLiteral(": ") +
                        shortestDecimal(product.stock) + QLatin1Char(' ') + product.unit);
    systemStock->setObjectName(QStringLiteral("stockCountSystemStock"));
    dialog->content()->addWidget(systemStock);

    FieldOptions decimal;
    decimal.number = true;
    decimal.decimal = true;
    // The field starts at the current stock, so saving without typing submits a count equal to it;
    // readStockCountEntry decides whether that is accepted.
    auto countField = makeFormField(QStringLiteral("Stok fisik hasil hitung"), QStringLiteral("stockCountPhysical"),
                                    shortestDecimal(product.stock), decimal);
    FieldOptions twoLines;
    twoLines.maxLines = 2;
    auto reasonField =
        makeFormField(QStringLiteral("Alasan selisih stok *"), QStringLiteral("stockCountReason"), QString(), twoLines);
    reasonField->setHint(QStringLiteral("Contoh: rusak, hilang, salah hitung"));
    dialog->content()->addWidget(countField.get());
    dialog->content()->addWidget(reasonField.get());
    // The five-character minimum is only a hint here; nothing is checked while the dialog is open.
    dialog->content()->addWidget(purchasingLabel(QStringLiteral("Minimal 5 karakter"), "muted"));
    purchase_buttons::addCancel(*dialog);
    purchase_buttons::addConfirm(*dialog, QStringLiteral("stockCountSave"),
                                 tx(QStringLiteral("Simpan Opname"), QStringLiteral("Save Stock Count")));

    auto running = runSellingDialog(dialog.data());
    // The typed count replaces the shown stock: the field opens with its text selected.
    if (auto* line = countField->findChild<QLineEdit*>()) {
        line->setFocus();
        line->selectAll();
    }
    // Any result other than the confirm button, including closing the window, counts as cancelled.
    const int code = co_await std::move(running);
    if (code != purchase_buttons::kConfirmed)
        co_return std::nullopt;
    // The texts are returned untrimmed and unchecked; runStockCount does the reading.
    co_return TypedStockCount{countField->text(), reasonField->text()};
}

// Asks for a barcode; the trimmed code, or nothing when cancelled.
QCoro::Task<std::optional<QString>> askBarcode(QWidget* window)
{
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        window, tx(QStringLiteral("Pilih Produk via Barcode"), QStringLiteral("Select Product by Barcode")),
        QStringLiteral("stockCountBarcodeDialog"), kBarcodeEntryWidth));
    auto* code = new QLineEdit;
    code->setObjectName(QStringLiteral("stockCountBarcode"));
    code->setPlaceholderText(QStringLiteral("Gunakan scanner USB/Bluetooth"));
    code->addAction(iconNamed(QStringLiteral("qr_code_scanner"), theme::kMutedText), QLineEdit::LeadingPosition);
    dialog->content()->addWidget(captionedField(QStringLiteral("Scan atau masukkan barcode"), code));
    purchase_buttons::addCancel(*dialog);
    // A scanner's Enter presses it.
    purchase_buttons::addConfirm(*dialog, QStringLiteral("stockCountContinue"),
                                 tx(QStringLiteral("Lanjut"), QStringLiteral("Continue")));
    auto running = runSellingDialog(dialog.data());
    code->setFocus();
    const int answer = co_await std::move(running);
    if (answer != purchase_buttons::kConfirmed)
        co_return std::nullopt;
    // An empty trimmed code is still returned; runBarcodeStockCount stops on it.
    co_return code->text().trimmed();
}

}  // namespace

QString stockCountPermissionNotice()
{
    return QStringLiteral("Hanya Admin/Supervisor yang dapat melakukan stok opname");
}

QCoro::Task<> runStockCount(Workspace& workspace, ShellActions& actions, QWidget* window, Product product)
{
    // The rights check comes before any dialog, so a user without them sees only the notice.
    if (!workspace.canManageOperations()) {
        actions.notify(stockCountPermissionNotice());
        co_return;
    }
    // The coroutine can outlive the workspace while a dialog or database call is pending, so this
    // guard is tested after every await.
    const QPointer<Workspace> alive(&workspace);
    auto asking = askStockCount(window, product);
    const std::optional<TypedStockCount> typed = co_await std::move(asking);
    if (!typed || !alive)
        co_return;
    // The check uses product.stock as passed in, the stock the dialog showed, not a freshly read
    // value.
    const StockCountEntry entry = readStockCountEntry(typed->count, typed->reason, product.stock);
    if (entry.refusal) {
        actions.notify(*entry.refusal);
        co_return;
    }

    const WorkspaceData& data = workspace.data();
    QString status;
    QString failure;
    try {
        StockStore stock(workspace.database());
        auto recording =
            stock.adjustStock(data.signedInUserId, data.activeBranchId, product.id, entry.reason, entry.count);
        status = co_await std::move(recording);
    } catch (const std::exception& error) {
        // A store error becomes a notice instead of leaving the coroutine.
        failure = userNotice(errorText(error));
    }
    if (!alive)
        co_return;
    if (!failure.isEmpty()) {
        actions.notify(failure);
        co_return;
    }
    // The reload is awaited before the notice, so the notice appears only after the workspace has
    // reloaded.
    auto reloading = actions.reload();
    co_await std::move(reloading);
    if (alive)
        actions.notify(storedStockCountNotice(status));
}

QCoro::Task<> runBarcodeStockCount(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    if (!workspace.canManageOperations()) {
        actions.notify(stockCountPermissionNotice());
        co_return;
    }
    const QPointer<Workspace> alive(&workspace);
    auto asking = askBarcode(window);
    const std::optional<QString> code = co_await std::move(asking);
    // A cancel, an empty code or a destroyed workspace ends the flow with no notice.
    if (!code || code->isEmpty() || !alive)
        co_return;
    ProductStore products(workspace.database());
    auto finding = products.productByBarcode(*code, workspace.data().activeBranchId);
    const std::optional<Product> product = co_await std::move(finding);
    if (!alive)
        co_return;
    // An unknown code is reported together with the code itself.
    if (!product) {
        actions.notify(QStringLiteral("Barcode ") + *code + QStringLiteral(" tidak ditemukan"));
        co_return;
    }
    // runStockCount checks the rights again; since they passed above, it goes straight to the
    // count dialog.
    auto counting = runStockCount(workspace, actions, window, *product);
    co_await std::move(counting);
}

}  // namespace tessaly
