// The request of a new stock transfer and the receipt of one on its way.

#include "core/app_locale.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_suggestions.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/stock_transfer_rules.h"
#include "pages/purchasing_stock/stock_transfer_sending.h"
#include "pages/purchasing_stock/stock_transfers.h"
#include "pages/purchasing_stock/suggestion_field.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <memory>

namespace tessaly {

namespace {

// Both the request and the receipt dialogs use this width.
constexpr int kTransferRequestWidth = 440;

// What the request dialog was closed with.
struct TypedTransferRequest {
    QString toBranchId;  // empty: none chosen
    QString productId;   // empty: none chosen
    QString quantity;
    QString note;
};

// Returns nullopt when the dialog closes with anything but kConfirmed. When it is confirmed, the
// branch and product may still be empty, so the caller must check them.
QCoro::Task<std::optional<TypedTransferRequest>> askTransferRequest(QWidget* window, const WorkspaceData& data)
{
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(window, tx(QStringLiteral("Ajukan Transfer Stok"), QStringLiteral("Request Stock Transfer")),
                          QStringLiteral("stockTransferRequestDialog"), kTransferRequestWidth));
    auto* destination = new QComboBox;
    destination->setObjectName(QStringLiteral("stockTransferDestination"));
    destination->setPlaceholderText(QStringLiteral("Pilih cabang tujuan"));
    // Only active branches other than the active one are offered. Each item carries the branch id
    // as its data, which is read back through currentData.
    for (const Branch& branch : data.branchList) {
        if (branch.active && branch.id != data.activeBranchId)
            destination->addItem(branch.id + QStringLiteral(" · ") + branch.name, branch.id);
    }
    // With no item selected, currentData is invalid and converts to an empty id, so a request with
    // no branch picked comes back empty.
    destination->setCurrentIndex(-1);
    dialog->content()->addWidget(captionedField(QStringLiteral("Cabang tujuan"), destination));

    // Captured by value: a lambda made in a coroutine must not refer to the coroutine's locals.
    const QList<Product> products = data.productList;
    // The shared index outlives this frame inside the field's lambdas. Picking a suggestion stores
    // its position, and any edit resets it to -1, so text typed after a pick yields no product.
    const auto chosenProduct = std::make_shared<qsizetype>(-1);
    auto* product = new SuggestionField(
        QStringLiteral("stockTransferProduct"), QStringLiteral("Produk"),
        tx(QStringLiteral("Cari nama, ID atau barcode produk"), QStringLiteral("Search product name, ID or barcode")),
        productSuggestions(products), [products](qsizetype position) -> QString {
            const Product& item = products.at(position);
            return item.name + QStringLiteral(" · tersedia ") + shortestDecimal(item.stock) + QLatin1Char(' ') +
                   item.unit;
        });
    QObject::connect(product, &SuggestionField::picked, product,
                     [chosenProduct](qsizetype position) { *chosenProduct = position; });
    QObject::connect(product, &SuggestionField::edited, product, [chosenProduct] { *chosenProduct = -1; });
    dialog->content()->addWidget(product);

    FieldOptions decimal;
    decimal.number = true;
    decimal.decimal = true;
    auto quantity =
        makeFormField(QStringLiteral("Jumlah"), QStringLiteral("stockTransferQuantity"), QString(), decimal);
    FieldOptions twoLines;
    twoLines.maxLines = 2;
    auto note = makeFormField(QStringLiteral("Catatan"), QStringLiteral("stockTransferNote"), QString(), twoLines);
    dialog->content()->addWidget(quantity.get());
    dialog->content()->addWidget(note.get());
    purchase_buttons::addCancel(*dialog);
    // Enter chooses a product in the search field; only a press submits.
    QPushButton* submit =
        purchase_buttons::addMain(*dialog, QStringLiteral("stockTransferSubmit"),
                                  tx(QStringLiteral("Ajukan"), QStringLiteral("Submit")), QString(), false);
    SellingDialog* shown = dialog.data();
    // Only this button closes with kConfirmed. Closing any other way gives a different code, and
    // the request is then dropped.
    QObject::connect(submit, &QPushButton::clicked, shown, [shown] { shown->done(purchase_buttons::kConfirmed); });
    auto running = runSellingDialog(dialog.data());
    // Focus is given to the destination only after the dialog has been started.
    destination->setFocus();
    const int code = co_await std::move(running);
    if (code != purchase_buttons::kConfirmed)
        co_return std::nullopt;
    // The product id is looked up at the picked position. It is empty when nothing was picked or
    // the text was edited afterwards.
    co_return TypedTransferRequest{destination->currentData().toString(),
                                   *chosenProduct >= 0 ? products.at(*chosenProduct).id : QString(), quantity->text(),
                                   note->text()};
}

struct TypedTransferReceipt {
    QString quantity;
    bool finalReceipt = true;
    QString note;
};

// The quantity field starts filled with the outstanding amount, for example "12.5", and the
// last-receipt box starts checked. Confirming unchanged therefore records a complete final
// receipt.
QCoro::Task<std::optional<TypedTransferReceipt>> askTransferReceipt(QWidget* window, double outstanding)
{
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(window, tx(QStringLiteral("Penerimaan Transfer"), QStringLiteral("Transfer Receiving")),
                          QStringLiteral("stockTransferReceiptDialog"), kTransferRequestWidth));
    QLabel* onTheWay = purchasingLabel(QStringLiteral("Barang dalam perjalanan: ") + shortestDecimal(outstanding) +
                                       QStringLiteral(" unit"));
    onTheWay->setObjectName(QStringLiteral("stockTransferOutstanding"));
    dialog->content()->addWidget(onTheWay);
    FieldOptions decimal;
    decimal.number = true;
    decimal.decimal = true;
    auto quantity = makeFormField(QStringLiteral("Jumlah fisik diterima"), QStringLiteral("stockTransferReceived"),
                                  shortestDecimal(outstanding), decimal);
    dialog->content()->addWidget(quantity.get());
    auto* last = new QCheckBox(tx(QStringLiteral("Penerimaan terakhir"), QStringLiteral("Latest Receiving")));
    last->setObjectName(QStringLiteral("stockTransferFinalReceipt"));
    last->setChecked(true);
    dialog->content()->addWidget(last);
    dialog->content()->addWidget(purchasingLabel(
        QStringLiteral("Centang jika sisa yang tidak diterima harus dicatat sebagai selisih."), "muted"));
    FieldOptions twoLines;
    twoLines.maxLines = 2;
    auto note = makeFormField(QStringLiteral("Catatan/alasan selisih"), QStringLiteral("stockTransferReceiptNote"),
                              QString(), twoLines);
    dialog->content()->addWidget(note.get());
    dialog->content()->addWidget(purchasingLabel(QStringLiteral("Jika ada selisih, minimal 5 karakter"), "muted"));
    purchase_buttons::addCancel(*dialog);
    purchase_buttons::addConfirm(*dialog, QStringLiteral("stockTransferReceiptSave"),
                                 tx(QStringLiteral("Simpan Penerimaan"), QStringLiteral("Save Receiving")));
    auto running = runSellingDialog(dialog.data());
    // The prefilled quantity is selected, so typing replaces it. If the field has no QLineEdit
    // child, nothing is focused.
    if (auto* line = quantity->findChild<QLineEdit*>()) {
        line->setFocus();
        line->selectAll();
    }
    const int code = co_await std::move(running);
    if (code != purchase_buttons::kConfirmed)
        co_return std::nullopt;
    co_return TypedTransferReceipt{quantity->text(), last->isChecked(), note->text()};
}

// Sends the request and tells its outcome: the success notice, or the failure's own words.
QCoro::Task<> sendAndTell(Workspace& workspace, ShellActions& actions, QString transferId, QString action, Json body,
                          QString success)
{
    // Failures become the text from transferFailureText instead of propagating. The single notice
    // is skipped if the workspace is gone by the time the send finishes.
    const QPointer<Workspace> alive(&workspace);
    std::optional<QString> failure;
    try {
        auto sending = sendStockTransferRequest(workspace, std::move(transferId), std::move(action), std::move(body));
        co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = transferFailureText(error);
    }
    if (alive)
        actions.notify(failure ? *failure : success);
}

}  // namespace

QCoro::Task<> stockTransferDialog(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    // Without a reachable server, the notice is shown before any dialog opens.
    if (!workspace.data().serverReachable) {
        actions.notify(QStringLiteral("Transfer stok membutuhkan koneksi ke server"));
        co_return;
    }
    const QPointer<Workspace> alive(&workspace);
    auto asking = askTransferRequest(window, workspace.data());
    const std::optional<TypedTransferRequest> typed = co_await std::move(asking);
    // Ends when the dialog was cancelled or the workspace was destroyed while it was open.
    if (!typed || !alive)
        co_return;
    const std::optional<double> quantity = positiveTypedQuantity(typed->quantity);
    // A missing branch, a missing product, or a quantity that is not positive ends silently, with
    // no notice.
    if (typed->toBranchId.isEmpty() || typed->productId.isEmpty() || !quantity)
        co_return;
    // The empty transfer id and action make this a new request. A receipt passes the transfer's id
    // and the "receive" path instead.
    auto sending = sendAndTell(workspace, actions, QString(), QString(),
                               transferRequestBody(workspace.data().activeBranchId, typed->toBranchId, typed->productId,
                                                   *quantity, typed->note),
                               QStringLiteral("Transfer stok diajukan untuk persetujuan"));
    co_await std::move(sending);
}

QCoro::Task<> receiveStockTransferDialog(Workspace& workspace, ShellActions& actions, QWidget* window, Json transfer)
{
    const QPointer<Workspace> alive(&workspace);
    // Read once before the dialog opens. It both prefills the quantity and is the limit the
    // refusal check compares against.
    const double outstanding = outstandingTransferQuantity(transfer);
    auto asking = askTransferReceipt(window, outstanding);
    const std::optional<TypedTransferReceipt> typed = co_await std::move(asking);
    if (!typed || !alive)
        co_return;
    const std::optional<double> quantity = positiveTypedQuantity(typed->quantity);
    if (!quantity)
        co_return;
    // For example, with 10 outstanding, receiving 8 as final with the note "ok" is refused with a
    // notice. The note "rusak" has 5 characters, so it passes.
    if (const std::optional<QString> refusal =
            transferReceiptRefusal(*quantity, outstanding, typed->finalReceipt, typed->note)) {
        actions.notify(*refusal);
        co_return;
    }
    // The success text depends on whether this receipt was marked as the last one.
    auto sending =
        sendAndTell(workspace, actions, jsonMemberText(transfer, "id"), transferActionPath(TransferAction::Receive),
                    transferReceiptBody(*quantity, typed->finalReceipt, typed->note),
                    typed->finalReceipt ? QStringLiteral("Penerimaan transfer diselesaikan")
                                        : QStringLiteral("Penerimaan sebagian tersimpan"));
    co_await std::move(sending);
}

}  // namespace tessaly
