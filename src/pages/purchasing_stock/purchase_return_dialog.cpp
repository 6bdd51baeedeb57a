/*
 * Shows a stored purchase's lines in a detail dialog and lets users with operations rights return
 * goods line by line. readPurchaseLines turns store rows into StoredPurchaseLine values, and
 * linesOrNotice adds a notice when that read fails. The detail dialog can close with kOpenReturn,
 * which opens runPurchaseReturnDialog. There, every line with quantity left to return has a button
 * that runs returnLine: an entry dialog, then the stored return, then closing the return dialog
 * with kConfirmed. That result makes the return dialog reload the shell and notify the user.
 * Across each await, QPointers are used to check whether the workspace, dialogs and window still
 * exist.
 */
#include "pages/purchasing_stock/purchase_return_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/text_format.h"
#include "data/database/local_database.h"
#include "data/database/purchase_store.h"
#include "domain/row_fields.h"
#include "domain/rupiah_amount.h"
#include "domain/user_notice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_entry.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include <optional>

namespace tessaly {

namespace {

constexpr int kDetailWidth = 520;
constexpr int kReturnWidth = 620;
constexpr int kReturnHeight = 420;
constexpr int kEntryWidth = 420;
// Result of the detail dialog when its Retur button is pressed; it tells runPurchaseDetailDialog
// to open the return dialog.
constexpr int kOpenReturn = 2;

QFrame* divider()
{
    auto* line = new QFrame;
    theme::setRole(line, "divider");
    return line;
}

// The lines, or nothing after the notice of a failed read.
QCoro::Task<std::optional<QList<StoredPurchaseLine>>> linesOrNotice(Workspace& workspace, ShellActions& actions,
                                                                    QString purchaseId)
{
    // If the workspace is destroyed during the read, neither the notice nor the lines are used.
    const QPointer<Workspace> alive(&workspace);
    QString failure;
    std::optional<QList<StoredPurchaseLine>> lines;
    try {
        auto reading = readPurchaseLines(workspace, purchaseId);
        lines = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = userNotice(errorText(error));
    }
    if (!alive)
        co_return std::nullopt;
    // After a failure, lines is still empty, so callers show nothing more. A successful read with
    // no rows still returns a value, which is an empty list.
    if (!failure.isEmpty())
        actions.notify(failure);
    co_return lines;
}

// The entries of a dialog one under the other, separated by thin lines.
QWidget* entryColumn(const QList<QWidget*>& entries)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // A divider goes before every entry except the first, so three entries get two dividers.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            layout->addWidget(divider());
        layout->addWidget(entries.at(i));
    }
    // Keeps the entries at the top when the scroll area is taller than they are.
    layout->addStretch(1);
    return column;
}

QScrollArea* scrolling(QWidget* column, const QString& objectName)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidget(column);
    // Lets the column follow the scroll area's width, so labels wrap instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

QWidget* detailEntry(const StoredPurchaseLine& line)
{
    auto* entry = new QWidget;
    entry->setObjectName(QStringLiteral("purchaseDetailLine"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->addWidget(purchasingLabel(line.name));
    texts->addWidget(purchasingLabel(QStringLiteral("Qty ") + shortestDecimal(line.quantity) +
                                         QStringLiteral(" · Harga ") +
                                         formatRupiah(roundHalfAwayFromZero(line.unitCost)),
                                     "muted"));
    row->addLayout(texts, 1);
    // When the product is not a valid rupiah amount by isRupiahAmount, the line value shows "-"
    // instead of a number.
    const double value = line.quantity * line.unitCost;
    QLabel* amount =
        purchasingLabel(isRupiahAmount(value) ? formatRupiah(roundHalfAwayFromZero(value)) : QStringLiteral("-"));
    amount->setObjectName(QStringLiteral("purchaseDetailValue"));
    amount->setWordWrap(false);
    row->addWidget(amount);
    return entry;
}

// The return of one line, from its entry dialog to the store. Closes the return dialog when the return is stored.
QCoro::Task<> returnLine(Workspace& workspace, ShellActions& actions, QPointer<SellingDialog> returnDialog,
                         Purchase purchase, StoredPurchaseLine line)
{
    // Once the return dialog has closed, no entry dialog opens.
    if (!returnDialog)
        co_return;
    // Parented to the return dialog's parent window rather than to the return dialog itself.
    const purchase_buttons::DialogHolder entry(new SellingDialog(returnDialog->parentWidget(),
                                                                 QStringLiteral("Retur ") + line.name,
                                                                 QStringLiteral("purchaseReturnEntry"), kEntryWidth));
    // Shows quantity minus the quantity already returned; for example, 10 received and 3 returned
    // show "Maksimum 7 unit".
    entry->content()->addWidget(purchasingLabel(QStringLiteral("Maksimum ") +
                                                shortestDecimal(line.quantity - line.returnedQuantity) +
                                                QStringLiteral(" unit")));
    FieldOptions decimal;
    decimal.number = true;
    decimal.decimal = true;
    auto quantityField = makeFormField(QStringLiteral("Jumlah"), QStringLiteral("returnQuantity"), QString(), decimal);
    FieldOptions twoLines;
    twoLines.maxLines = 2;
    auto reasonField =
        makeFormField(QStringLiteral("Alasan retur *"), QStringLiteral("returnReason"), QString(), twoLines);
    entry->content()->addWidget(quantityField.get());
    entry->content()->addWidget(reasonField.get());
    purchase_buttons::addCancel(*entry);
    purchase_buttons::addConfirm(*entry, QStringLiteral("returnSave"),
                                 tx(QStringLiteral("Simpan"), QStringLiteral("Save")));
    quantityField->setFocus();

    const QPointer<Workspace> alive(&workspace);
    auto running = runSellingDialog(entry.data());
    const int code = co_await std::move(running);
    // The fields are read after the dialog has finished; typedQuantity gives no value for text it
    // cannot read.
    const std::optional<double> quantity = typedQuantity(quantityField->text());
    const QString reason = reasonField->text().trimmed();
    // A cancel, an unreadable quantity, or a workspace or return dialog that is gone all end the
    // return silently.
    if (code != purchase_buttons::kConfirmed || !quantity || !alive || !returnDialog)
        co_return;
    // The refund is worked out from the quantity and the unit cost rounded to whole rupiah. No
    // value means it is not a valid rupiah amount, which becomes a notice.
    const std::optional<qint64> refund = purchaseReturnRefund(*quantity, roundHalfAwayFromZero(line.unitCost));
    if (!refund) {
        actions.notify(rupiahAmountRefusal());
        co_return;
    }
    const WorkspaceData& data = workspace.data();
    // The actor is the signed-in user and the branch comes from the purchase. Each stored attempt
    // gets a new UUID for its return id.
    PurchaseReturnRequest request{.actorId = data.signedInUserId,
                                  .branchId = purchase.branchId,
                                  .productId = line.productId,
                                  .purchaseId = purchase.id,
                                  .reason = reason,
                                  .quantity = *quantity,
                                  .refundAmount = *refund,
                                  .returnId = QUuid::createUuid().toString(QUuid::WithoutBraces)};
    QString failure;
    try {
        PurchaseStore purchases(workspace.database());
        auto storing = purchases.returnPurchaseItem(std::move(request));
        co_await std::move(storing);
    } catch (const std::exception& error) {
        failure = userNotice(errorText(error));
    }
    // A destroyed workspace ends the return without any notice, even after a failure.
    if (!alive)
        co_return;
    if (!failure.isEmpty()) {
        actions.notify(failure);
        co_return;
    }
    // Closing with kConfirmed resumes runPurchaseReturnDialog, which reloads and notifies. The
    // buttons of the other lines close along with it.
    if (returnDialog)
        returnDialog->done(purchase_buttons::kConfirmed);
}

QWidget* returnEntry(Workspace& workspace, ShellActions& actions, SellingDialog& dialog, const Purchase& purchase,
                     const StoredPurchaseLine& line)
{
    auto* entry = new QWidget;
    entry->setObjectName(QStringLiteral("purchaseReturnLine"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->addWidget(purchasingLabel(line.name + QStringLiteral(" · diterima ") + shortestDecimal(line.quantity) +
                                     QStringLiteral(", sudah retur ") + shortestDecimal(line.returnedQuantity)));
    texts->addWidget(purchasingLabel(
        QStringLiteral("Stok saat ini ") + shortestDecimal(line.stock) + QLatin1Char(' ') + line.unit, "muted"));
    row->addLayout(texts, 1);
    // A button appears only while some quantity is left to return; a fully returned line shows the
    // "Selesai" chip instead.
    if (line.quantity - line.returnedQuantity > 0) {
        auto* button = new QPushButton(tx(QStringLiteral("Retur"), QStringLiteral("Return")));
        button->setObjectName(QStringLiteral("purchaseReturnLineButton"));
        button->setAutoDefault(false);
        theme::setRole(button, "tonal");
        // Using the dialog as context ends the connection when the dialog goes away. Purchase and
        // line are captured by value, so each press gets its own copies, while workspace and
        // actions are held by reference.
        QObject::connect(button, &QPushButton::clicked, &dialog,
                         [&workspace, &actions, owner = QPointer<SellingDialog>(&dialog), purchase, line] {
                             runAction(QStringLiteral("return purchased goods"),
                                       returnLine(workspace, actions, owner, purchase, line));
                         });
        row->addWidget(button);
    } else {
        QLabel* done = purchasingLabel(tx(QStringLiteral("Selesai"), QStringLiteral("Completed")), "chip");
        done->setObjectName(QStringLiteral("purchaseReturnDone"));
        done->setWordWrap(false);
        row->addWidget(done);
    }
    return entry;
}

}  // namespace

// Missing numeric columns read as 0, and a missing name falls back to the product id, which may
// itself be empty.
QCoro::Task<QList<StoredPurchaseLine>> readPurchaseLines(Workspace& workspace, QString purchaseId)
{
    PurchaseStore purchases(workspace.database());
    auto reading = purchases.purchaseItems(std::move(purchaseId));
    const QList<Row> rows = co_await std::move(reading);
    QList<StoredPurchaseLine> lines;
    lines.reserve(rows.size());
    for (const Row& row : rows) {
        StoredPurchaseLine line;
        line.productId = textOr(row, QStringLiteral("product_id"));
        line.name = textOr(row, QStringLiteral("name"));
        if (line.name.isEmpty())
            line.name = line.productId;
        line.unit = textOr(row, QStringLiteral("unit"));
        line.quantity = realOr(row, QStringLiteral("quantity"), 0);
        line.unitCost = realOr(row, QStringLiteral("unit_cost"), 0);
        line.stock = realOr(row, QStringLiteral("stock"), 0);
        line.returnedQuantity = realOr(row, QStringLiteral("returned_quantity"), 0);
        lines.append(line);
    }
    co_return lines;
}

QCoro::Task<> runPurchaseDetailDialog(Workspace& workspace, ShellActions& actions, QWidget* anchor, Purchase purchase)
{
    // The anchor's window is kept as a guarded pointer, because it may close while the lines are
    // read.
    const QPointer<QWidget> window(anchor->window());
    auto reading = linesOrNotice(workspace, actions, purchase.id);
    const std::optional<QList<StoredPurchaseLine>> lines = co_await std::move(reading);
    if (!lines || !window)
        co_return;
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        window, QStringLiteral("Detail Pembelian · ") + purchase.id, QStringLiteral("purchaseDetail"), kDetailWidth));
    // A purchase with no stored lines still opens the dialog, with a short message instead of the
    // list.
    if (lines->isEmpty()) {
        QLabel* empty = purchasingLabel(QStringLiteral("Tidak ada detail barang tersimpan."));
        empty->setObjectName(QStringLiteral("purchaseDetailEmpty"));
        dialog->content()->addWidget(empty);
    } else {
        QList<QWidget*> entries;
        for (const StoredPurchaseLine& line : *lines)
            entries.append(detailEntry(line));
        dialog->content()->addWidget(scrolling(entryColumn(entries), QStringLiteral("purchaseDetailScroll")));
    }
    purchase_buttons::addClose(*dialog);
    // The Retur button appears only for users with operations rights.
    if (workspace.canManageOperations())
        purchase_buttons::addTonal(*dialog, QStringLiteral("purchaseDetailReturn"),
                                   tx(QStringLiteral("Retur"), QStringLiteral("Return")),
                                   QStringLiteral("assignment_return"), kOpenReturn);
    const QPointer<Workspace> alive(&workspace);
    auto running = runSellingDialog(dialog.data());
    const int code = co_await std::move(running);
    if (code != kOpenReturn || !alive || !window)
        co_return;
    // The return dialog opens only after the detail dialog has closed, on the same window; the
    // purchase is moved into it.
    auto returning = runPurchaseReturnDialog(workspace, actions, window, std::move(purchase));
    co_await std::move(returning);
}

QCoro::Task<> runPurchaseReturnDialog(Workspace& workspace, ShellActions& actions, QWidget* anchor, Purchase purchase)
{
    const QPointer<QWidget> window(anchor->window());
    auto reading = linesOrNotice(workspace, actions, purchase.id);
    const std::optional<QList<StoredPurchaseLine>> lines = co_await std::move(reading);
    if (!lines || !window)
        co_return;
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        window, QStringLiteral("Retur Pembelian · ") + purchase.id, QStringLiteral("purchaseReturn"), kReturnWidth));
    QList<QWidget*> entries;
    // Each entry's button is tied to this dialog, so closing the dialog ends the connections.
    for (const StoredPurchaseLine& line : *lines)
        entries.append(returnEntry(workspace, actions, *dialog, purchase, line));
    QScrollArea* scroll = scrolling(entryColumn(entries), QStringLiteral("purchaseReturnScroll"));
    scroll->setFixedHeight(kReturnHeight);
    dialog->content()->addWidget(scroll);
    purchase_buttons::addClose(*dialog);

    const QPointer<Workspace> alive(&workspace);
    auto running = runSellingDialog(dialog.data());
    const int code = co_await std::move(running);
    // Only a stored return, which closes the dialog with kConfirmed, leads to a reload; a plain
    // close does nothing more.
    if (code != purchase_buttons::kConfirmed || !alive)
        co_return;
    // The reload runs first, and the success notice appears only if the workspace still exists
    // afterwards.
    auto reloading = actions.reload();
    co_await std::move(reloading);
    if (alive)
        actions.notify(QStringLiteral("Retur pembelian tersimpan"));
}

}  // namespace tessaly
