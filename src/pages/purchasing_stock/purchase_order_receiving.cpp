/*
 * Receives goods against a purchase order in three stages: a receipt already stored as waiting on
 * this device is sent again first; otherwise the order's items become ReceiptOrderLine values, a
 * ReceiptForm inside a SellingDialog collects what arrived, and the rules of
 * purchase_order_receipt_rules refuse, check and total the entries. An invoice total that differs
 * from the order's value needs both the workspace's approval right and a confirmation. The request
 * is stored through PurchaseDraftStore under a fresh request id before sendPendingPurchaseReceipt
 * sends it. That function clears the row only once the server accepted the receipt or refused it
 * for good, so a lost answer leads to the same request being sent again.
 */
#include "pages/purchasing_stock/purchase_order_receiving.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/purchase_draft_store.h"
#include "data/sync/sync_service.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_order_desk_rows.h"
#include "pages/purchasing_stock/purchase_order_receipt_rules.h"
#include "pages/purchasing_stock/purchasing_fields.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/selling/date_picker_dialog.h"
#include "pages/selling/selling_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <functional>

namespace tessaly {

namespace {

// The receipt dialog's fixed width.
constexpr int kReceiptWidth = 560;
// A window narrower than this stacks each card's quantity and price, and its batch and expiry, top
// to bottom instead of side by side.
constexpr int kReceiptNarrow = 600;
// The scroll area's height as a share of the window's height, with a floor of 200 pixels in
// askReceipt.
constexpr double kReceiptHeightShare = 0.62;
// The due date is preset to today plus these days.
constexpr int kDueDays = 30;
// The due date picker reaches at most this many days after today.
constexpr int kLongestDueDays = 730;
// The expiry picker reaches at most this many days after today.
constexpr int kLongestExpiryDays = 3650;
// Where the expiry picker starts when the line has no expiry chosen yet.
constexpr int kSuggestedExpiryDays = 365;

// An expiry that was never picked shows the "not set" text; any date shows as yyyy-MM-dd.
QString receiptDateText(const std::optional<QDate>& date)
{
    return date ? date->toString(Qt::ISODate) : QStringLiteral("Tidak ditentukan");
}

// Builds the outlined calendar button used for the due date and for each line's expiry. With
// autoDefault off, the button does not become the dialog's default when it takes focus, so Enter
// does not open a date picker.
QPushButton* receiptDateButton(const QString& objectName)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setIcon(iconNamed(QStringLiteral("calendar_today"), theme::kPrimary));
    theme::setRole(button, "outlined");
    return button;
}

// The text of a failure as the notices quote it, without the kind's prefix.
QString receiptFailureText(const std::exception& error)
{
    // AppError carries its own message; any other exception falls back to what(), read as UTF-8.
    if (const auto* known = dynamic_cast<const AppError*>(&error))
        return known->message();
    return QString::fromUtf8(error.what());
}

// The receipt's entries; lives inside the dialog.
class ReceiptForm final : public QWidget {
public:
    // Builds one card per order line in the lines' order, so that a card's position, its entry in
    // m_lines and the order line share one index. lineCard appends to m_lines, which the reserve
    // sizes beforehand. Then come paid, the invoice number, the invoice total, the due date and
    // the note.
    ReceiptForm(const QList<ReceiptOrderLine>& lines, QDate today, bool narrow) : m_today(today)
    {
        setObjectName(QStringLiteral("purchaseReceiptForm"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, theme::kGrid, 0);
        layout->setSpacing(2 * theme::kGrid);
        m_lines.reserve(lines.size());
        // The position passed here is what the expiry button's lambda later uses to index m_lines,
        // so the cards must be built in this order.
        for (qsizetype position = 0; position < lines.size(); ++position)
            layout->addWidget(lineCard(lines.at(position), position, narrow));

        m_paid = purchasingAmountField(QStringLiteral("Dibayar saat penerimaan"), QStringLiteral("receiptPaid"),
                                       QStringLiteral("0"));
        layout->addWidget(m_paid);
        m_invoiceNumber =
            makeFormField(QStringLiteral("Nomor faktur pemasok"), QStringLiteral("receiptSupplierInvoice"), QString())
                .release();
        layout->addWidget(m_invoiceNumber);
        // Left empty on purpose: an empty invoice total means the received goods at their invoice
        // prices.
        m_invoiceTotal = purchasingAmountField(QStringLiteral("Total faktur pemasok"),
                                               QStringLiteral("receiptInvoiceTotal"), QString());
        layout->addWidget(m_invoiceTotal);
        layout->addWidget(purchasingLabel(QStringLiteral("Kosongkan untuk memakai total barang diterima"), "muted"));
        m_dueDate = today.addDays(kDueDays);
        m_due = receiptDateButton(QStringLiteral("receiptDueDate"));
        // The due picker is bounded by today and today plus kLongestDueDays, and starts at the
        // current due date.
        connect(m_due, &QPushButton::clicked, this, [this] {
            pickDate(QStringLiteral("Jatuh tempo"), m_today.addDays(kLongestDueDays), m_dueDate,
                     [this](QDate picked) { m_dueDate = picked; });
        });
        layout->addWidget(m_due, 0, Qt::AlignLeft);
        m_note =
            makeFormField(QStringLiteral("Catatan penerimaan"), QStringLiteral("receiptNote"), QString()).release();
        layout->addWidget(m_note);
        // Gives the due and expiry buttons their first text; the buttons are created without any.
        redrawDates();
    }

    // Reads the fields as they are at the call. The accept check calls this on every press while
    // the dialog is open, and askReceipt calls it once more after the dialog ended. Expiry dates
    // come from m_lines rather than from the buttons' text.
    ReceiptEntries entries() const
    {
        ReceiptEntries entries;
        for (const LineFields& line : m_lines)
            entries.lines.append({line.quantity->text(), line.price->text(), line.batch->text(), line.expiresAt});
        entries.paid = m_paid->text();
        entries.supplierInvoice = m_invoiceNumber->text();
        entries.invoiceTotal = m_invoiceTotal->text();
        entries.dueDate = m_dueDate;
        entries.note = m_note->text();
        return entries;
    }

private:
    // The widgets are owned by the card's layouts and are only pointed to here. expiresAt stays
    // empty until a date is picked, and nothing in the form clears it again.
    struct LineFields {
        FormField* quantity = nullptr;
        FormField* price = nullptr;
        FormField* batch = nullptr;
        QPushButton* expiry = nullptr;
        std::optional<QDate> expiresAt;
    };

    // Fixed when the form is built; it is the earliest date both pickers allow.
    const QDate m_today;
    QList<LineFields> m_lines;
    FormField* m_paid;
    FormField* m_invoiceNumber;
    FormField* m_invoiceTotal;
    FormField* m_note;
    QPushButton* m_due;
    QDate m_dueDate;

    // Builds one line's card and appends its fields to m_lines. The "line" property holds the
    // card's position. The quantity starts at the line's still open quantity and the price at its
    // cost in whole rupiah.
    QWidget* lineCard(const ReceiptOrderLine& line, qsizetype position, bool narrow)
    {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("receiptLine"));
        card->setProperty("line", int(position));
        theme::setRole(card, "card");
        auto* layout = new QVBoxLayout(card);
        layout->setSpacing(theme::kGrid);
        layout->addWidget(purchasingBoldLabel(line.productName));

        LineFields fields;
        FieldOptions decimal;
        decimal.number = true;
        decimal.decimal = true;
        fields.quantity = makeFormField(QStringLiteral("Jumlah diterima"), QStringLiteral("receivedQuantity"),
                                        presetReceivedQuantity(line), decimal)
                              .release();
        auto* quantityColumn = new QVBoxLayout;
        quantityColumn->setSpacing(2);
        quantityColumn->addWidget(fields.quantity);
        // The hint shows the ordered and previously received quantities that the preset quantity
        // is derived from.
        QLabel* ordered = purchasingLabel(QStringLiteral("Dipesan ") + quantityText(line.ordered) +
                                              QStringLiteral(" · sebelumnya ") + quantityText(line.received),
                                          "muted");
        ordered->setObjectName(QStringLiteral("receivedHint"));
        quantityColumn->addWidget(ordered);
        fields.price = purchasingAmountField(QStringLiteral("Harga faktur"), QStringLiteral("invoicePrice"),
                                             presetInvoicePrice(line));
        // On a narrow window the quantity column sits above the price.
        auto* amounts = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        amounts->setSpacing(theme::kGrid);
        amounts->addLayout(quantityColumn, 1);
        amounts->addWidget(fields.price, 1, Qt::AlignTop);
        layout->addLayout(amounts);

        fields.batch =
            makeFormField(QStringLiteral("Nomor batch (opsional)"), QStringLiteral("batchNumber"), QString()).release();
        auto* expiryColumn = new QVBoxLayout;
        expiryColumn->setSpacing(2);
        QLabel* expiryTitle = purchasingLabel(tx(QStringLiteral("Kedaluwarsa"), QStringLiteral("Expired")));
        expiryColumn->addWidget(expiryTitle);
        fields.expiry = receiptDateButton(QStringLiteral("expiryDate"));
        expiryColumn->addWidget(fields.expiry);
        auto* batchRow = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        batchRow->setSpacing(theme::kGrid);
        batchRow->addWidget(fields.batch, 1, Qt::AlignTop);
        batchRow->addLayout(expiryColumn, 1);
        layout->addLayout(batchRow);
        // The lambda captures the position rather than the fields, because m_lines can reallocate
        // as later cards are appended. Reading m_lines at click time gets the current expiry. The
        // picker starts at that expiry, or at today plus 365 days when none is set.
        connect(fields.expiry, &QPushButton::clicked, this, [this, position, expiryTitle] {
            const std::optional<QDate> chosen = m_lines.at(position).expiresAt;
            pickDate(expiryTitle->text(), m_today.addDays(kLongestExpiryDays),
                     chosen.value_or(m_today.addDays(kSuggestedExpiryDays)),
                     [this, position](QDate picked) { m_lines[position].expiresAt = picked; });
        });
        m_lines.append(fields);
        return card;
    }

    // Opens the picker with open() and returns at once. The date goes to take only on accepted,
    // and all date buttons are redrawn afterwards. finished, which comes on accept and on cancel,
    // deletes the picker later. Because this form is the accepted connection's context, the
    // connection ends if the form goes first.
    void pickDate(const QString& title, QDate last, QDate current, std::function<void(QDate)> take)
    {
        auto* picker =
            new DatePickerDialog(window(), title, QStringLiteral("receiptDateDialog"), m_today, last, current);
        connect(picker, &QDialog::finished, picker, &QObject::deleteLater);
        connect(picker, &QDialog::accepted, this, [this, picker, take = std::move(take)] {
            take(picker->date());
            redrawDates();
        });
        picker->open();
    }

    // Rewrites the due button and every expiry button from the stored dates, whichever date
    // changed.
    void redrawDates()
    {
        m_due->setText(QStringLiteral("Jatuh tempo ") + m_dueDate.toString(Qt::ISODate));
        for (const LineFields& line : std::as_const(m_lines))
            line.expiry->setText(receiptDateText(line.expiresAt));
    }
};

// Asks what arrived; the entries when the user received them and the amounts were taken, else nothing. Typed
// amounts that are refused keep the dialog open with what was typed.
QCoro::Task<std::optional<ReceiptEntries>> askReceipt(SellingContext context, QString orderId,
                                                      QList<ReceiptOrderLine> lines)
{
    QWidget* window = context.window();
    // Today is the workspace clock's instant read as a local date.
    const QDate today = QDateTime::fromMSecsSinceEpoch(epochMillis(context.workspace->clock().now())).date();
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        window, QStringLiteral("Penerimaan ") + orderId, QStringLiteral("purchaseReceiptDialog"), kReceiptWidth));
    // Whether the window is narrow is decided once, from its width when the dialog opens.
    auto* form = new ReceiptForm(lines, today, window->width() < kReceiptNarrow);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("purchaseReceiptScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    // For example, a 500 pixel window gives 310, while a 300 pixel window gives 186, which is
    // raised to 200.
    scroll->setFixedHeight(std::max(200, int(window->height() * kReceiptHeightShare)));
    dialog->content()->addWidget(scroll);
    purchase_buttons::addCancel(*dialog);
    // The callback runs on each press of the action. When it returns false, the dialog stays open
    // with the typed entries, and the refusal is shown as a notice. lines is captured by value, so
    // the check reads the same lines that built the cards.
    dialog->addAction(QStringLiteral("receiveGoods"),
                      tx(QStringLiteral("Terima Barang"), QStringLiteral("Receive Goods")),
                      purchase_buttons::kConfirmed, true, [form, lines, actions = context.actions] {
                          const std::optional<QString> refusal = receiptEntriesRefusal(lines, form->entries());
                          if (refusal)
                              actions->notify(*refusal);
                          return !refusal;
                      });
    auto running = runSellingDialog(dialog.data());
    const int answer = co_await std::move(running);
    if (!context.windowOpen() || answer != purchase_buttons::kConfirmed)
        co_return std::nullopt;
    // The form is read after the dialog ended, while the dialog holder is still in scope.
    co_return form->entries();
}

}  // namespace

// Each early return ends the receipt without sending anything. Only the variance path can stop
// after the dialog for lack of a right.
QCoro::Task<> receivePurchaseOrder(SellingContext context, Json order)
{
    Workspace& workspace = *context.workspace;
    const QString orderId = deskOrderId(order);
    PurchaseDraftStore drafts(workspace.database());
    std::optional<Row> waiting;
    QList<Json> items;
    QString failure;
    try {
        // A waiting receipt is looked up first. The order's items are read only when none waits
        // and the window is still open.
        auto lookingUp = drafts.pendingPurchaseReceipt(orderId);
        waiting = co_await std::move(lookingUp);
        if (!waiting && context.windowOpen()) {
            auto reading = workspace.sync().purchaseOrderItems(orderId);
            items = co_await std::move(reading);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    if (!failure.isEmpty()) {
        context.actions->notify(friendlySyncError(failure));
        co_return;
    }
    // A waiting receipt is sent again as it was stored, with no dialog, so the request id stays
    // the same.
    if (waiting) {
        auto sending = sendPendingPurchaseReceipt(context, orderId, *waiting);
        co_await std::move(sending);
        co_return;
    }

    // The lines keep the items' order, which is also the order of the cards and of the entries.
    QList<ReceiptOrderLine> lines;
    for (const Json& item : std::as_const(items))
        lines.append(receiptOrderLine(item));
    auto asking = askReceipt(context, orderId, lines);
    const std::optional<ReceiptEntries> entries = co_await std::move(asking);
    if (!entries || !context.windowOpen())
        co_return;
    // Entries in which no quantity is above 0 are not sent.
    if (!anyReceivedLine(*entries)) {
        context.actions->notify(QStringLiteral("Masukkan setidaknya satu jumlah penerimaan"));
        co_return;
    }
    // For example, a single line of 3 units at a cost of 10000 gives an order value of 30000. A
    // typed invoice total of 31000 then differs and asks for approval; an empty invoice total with
    // the price left at 10000 gives 30000 and passes without asking.
    const ReceiptTotals totals = receiptTotals(lines, *entries);
    bool approveVariance = false;
    if (totals.invoiceTotal != totals.orderValue) {
        // The server is to check the approver's right as well; this check only spares a request it must refuse.
        if (!workspace.canApproveReturns()) {
            context.actions->notify(
                QStringLiteral("Selisih faktur memerlukan persetujuan Supervisor, Admin, atau Pemilik"));
            co_return;
        }
        // "Check Again" answers false: the receipt ends unsent, and the entries are not kept.
        auto approving = askConfirmation(
            context.window(),
            {QStringLiteral("receiptVariance"),
             tx(QStringLiteral("Persetujuan Selisih"), QStringLiteral("Variance Approval")),
             QStringLiteral("Nilai menurut PO ") + formatRupiah(totals.orderValue) +
                 QStringLiteral(", sedangkan faktur ") + formatRupiah(totals.invoiceTotal) +
                 QStringLiteral(". Lanjutkan dengan persetujuan supervisor?"),
             tx(QStringLiteral("Periksa Lagi"), QStringLiteral("Check Again")),
             tx(QStringLiteral("Setujui Selisih"), QStringLiteral("Approve Variance")), QStringLiteral("verified")});
        approveVariance = co_await std::move(approving);
        if (!approveVariance || !context.windowOpen())
            co_return;
    }

    // Every new receipt gets a new request id. Stored with the payload, it lets a resend be
    // recognised as the same request.
    const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Json request = receiptRequest(lines, *entries, approveVariance, requestId);
    // The request is stored before it is sent. If storing fails, nothing is sent, so a sent
    // receipt always has a row that can be retried.
    try {
        auto storing = drafts.savePendingPurchaseReceipt(orderId, requestId, request);
        co_await std::move(storing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!failure.isEmpty()) {
        if (context.windowOpen())
            context.actions->notify(QStringLiteral("Penerimaan PO belum tersimpan dan tidak dikirim: ") +
                                    friendlySyncError(failure));
        co_return;
    }
    // The row is built with the same two columns as a stored one, so a first sending and a later
    // resend go through one path.
    auto sending = sendPendingPurchaseReceipt(
        context, orderId,
        Row({{QStringLiteral("request_id"), requestId}, {QStringLiteral("payload"), toJsonText(request)}}));
    co_await std::move(sending);
}

QCoro::Task<> sendPendingPurchaseReceipt(SellingContext context, QString orderId, Row waiting)
{
    // The row is settled even when the window closed meanwhile: the database outlives it.
    PurchaseDraftStore drafts(context.workspace->database());
    SyncService& sync = context.workspace->sync();
    // A row without request_id reads as the empty id.
    const QString requestId = waiting.optionalText(QStringLiteral("request_id")).value_or(QString());
    bool accepted = false;
    bool refused = false;
    QString failure;
    try {
        // An unreadable or non-object payload throws into the same catch as a failed sending, and
        // isFinalPurchaseOrderRefusal then decides whether the row goes.
        Json payload = parseJson(waiting.optionalText(QStringLiteral("payload")).value_or(QString()));
        if (!payload.is_object())
            throw FormatError(QStringLiteral("Data penerimaan PO yang tersimpan tidak terbaca"));
        auto receiving = sync.receivePurchaseOrder(orderId, std::move(payload));
        co_await std::move(receiving);
        accepted = true;
    } catch (const std::exception& error) {
        // Kept without the kind's prefix, for the notice.
        failure = receiptFailureText(error);
        refused = isFinalPurchaseOrderRefusal(error);
    }
    // The row goes after an acceptance or a final refusal. Any other failure leaves it for the
    // next opening of the order.
    if (accepted || refused) {
        try {
            auto clearing = drafts.clearPendingPurchaseReceipt(orderId, requestId);
            co_await std::move(clearing);
        } catch (const std::exception& error) {
            // Sent again later with the same request id, which the server answers as the first time.
            qDebug().noquote() << "Failed to clear the waiting receipt of purchase order" << orderId
                               << errorText(error);
        }
    }
    // The row is settled before this check, so closing the window changes only whether there are
    // notices.
    if (!context.windowOpen())
        co_return;
    if (accepted) {
        context.actions->notify(QStringLiteral("Penerimaan PO tersimpan; stok dan utang diperbarui"));
        // After an acceptance, the window reloads so the order shows its new state.
        auto reloading = context.actions->reload();
        co_await std::move(reloading);
    } else if (refused) {
        context.actions->notify(QStringLiteral("Penerimaan PO ditolak server: ") + failure);
    } else {
        // The row stays; opening the order again resends the same request.
        context.actions->notify(QStringLiteral("Status penerimaan PO belum pasti. Buka kembali PO ini untuk mengirim "
                                               "ulang permintaan yang sama: ") +
                                failure);
    }
}

}  // namespace tessaly
