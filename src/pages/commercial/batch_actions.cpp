/*
 * Runs two inventory batch actions of the commercial page as coroutines: receiving a new batch and
 * recording a batch's counted quantity. Each action builds its input widgets and awaits
 * runCommercialDialog with a check lambda that validates the inputs and copies them into coroutine
 * locals. It then sends the write through the workspace's sync service and saves the resulting row
 * to the local commercial cache as pending or synced. Any error text is passed on to
 * CommercialManagementPage::finishWrite. The page is held by a QPointer and checked after the
 * user's dialog, and the expiry date comes from a separate picker whose result is shared through a
 * shared_ptr.
 */
#include "pages/commercial/batch_actions.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/commercial_cache.h"
#include "data/database/local_database.h"
#include "data/sync/sync_paths.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "ui/backdrop_dialog.h"
#include "ui/form_widgets.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace tessaly {

namespace {

// Width used by both the receive dialog and the count dialog.
const int kReceiveDialogWidth = 420;

// The date picker of the expiry: from today to today plus 3650 days, opening on today plus 365 days.
class ExpiryPicker final : public BackdropDialog {
public:
    ExpiryPicker(QWidget* window, const QDate& today)
        : BackdropDialog(window, QStringLiteral("Pilih kedaluwarsa")), m_calendar(new QCalendarWidget)
    {
        setObjectName(QStringLiteral("expiryPicker"));
        m_calendar->setObjectName(QStringLiteral("expiryCalendar"));
        m_calendar->setMinimumDate(today);
        m_calendar->setMaximumDate(today.addDays(3650));
        m_calendar->setSelectedDate(today.addDays(365));
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        setBody(m_calendar);
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("expiryPickerCancel"), QStringLiteral("expiryPickerConfirm"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        buttons.main->setText(QStringLiteral("OK"));
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
        // Activating a date, by double-click or Enter, confirms at once, just like pressing OK.
        connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    }

    QDate selectedDate() const { return m_calendar->selectedDate(); }

private:
    QCalendarWidget* m_calendar;
};

QCoro::Task<> pickExpiry(QPointer<QWidget> window, QDate today, QPointer<QPushButton> button,
                         std::shared_ptr<std::optional<QDate>> chosen)
{
    // The window may already be gone when the click's task starts; in that case no picker is
    // opened.
    if (!window)
        co_return;
    // open() returns at once, and the coroutine resumes when the finished signal fires, so no
    // nested exec loop runs.
    QPointer<ExpiryPicker> picker = new ExpiryPicker(window, today);
    picker->open();
    auto finishing = qCoro(picker.data(), &QDialog::finished);
    const int result = co_await std::move(finishing);
    // The picker may have been deleted while waiting, for example together with its parent, so it
    // is checked before its date is read.
    if (!picker)
        co_return;
    if (result == QDialog::Accepted) {
        *chosen = picker->selectedDate();
        if (button)
            button->setText(QStringLiteral("Kedaluwarsa ") + chosen->value().toString(QStringLiteral("yyyy-MM-dd")));
    }
    // Every pick builds a fresh picker and frees it afterwards, so each click starts again from
    // the default date.
    picker->deleteLater();
}

// A quantity field with, under it, the quantity as it will be read.
QWidget* quantityField(const QString& caption, QLineEdit* input)
{
    auto* reading = new QLabel;
    reading->setObjectName(input->objectName() + QStringLiteral("Reading"));
    theme::setRole(reading, "muted");
    const auto showReading = [input, reading] {
        // Text that batchQuantity cannot read shows "Dibaca: -", and a blank field shows nothing,
        // so the user sees how the typed amount is understood before confirming.
        const std::optional<double> quantity = commercial::batchQuantity(input->text());
        reading->setText(quantity ? QStringLiteral("Dibaca: ") + commercial::quantity(*quantity)
                                  : (input->text().trimmed().isEmpty() ? QString() : QStringLiteral("Dibaca: -")));
    };
    // The label is the connection's context, so the update stops when the label is destroyed.
    QObject::connect(input, &QLineEdit::textChanged, reading, showReading);
    // Run once at the start so that a pre-filled field, such as the count dialog's current
    // quantity, shows its reading immediately.
    showReading();
    auto* field = new QWidget;
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(captionedField(caption, input));
    column->addWidget(reading);
    return field;
}

bool isOffline(const Json& answer)
{
    return commercial::isTrue(jsonMember(answer, "offline"));
}

int receiveBodyHeight(const QWidget* window)
{
    // Example: a 700-pixel window gives 500, a 300-pixel one is raised to 240 and a 1000-pixel one
    // is capped at 520.
    return std::clamp(window->height() - 200, 240, 520);
}

}  // namespace

QCoro::Task<> receiveBatch(QPointer<CommercialManagementPage> page)
{
    if (!page)
        co_return;
    Workspace& workspace = page->workspace();
    // Copies are taken so that the indices chosen in the dialog still point into the same lists
    // after the awaits.
    const QList<Product> products = workspace.data().productList;
    const QList<Branch> branches = workspace.data().branchList;
    // Without both lists a combo box would be empty, and the index read later would not refer to
    // any entry.
    if (products.isEmpty() || branches.isEmpty()) {
        page->notice(QStringLiteral("Produk dan cabang harus tersedia"));
        co_return;
    }
    auto* productChoice = new QComboBox;
    productChoice->setObjectName(QStringLiteral("batchProduct"));
    // Combo entries follow list order, so a combo index is also the index into products (and,
    // below, into branches).
    for (const Product& product : products)
        productChoice->addItem(product.name);
    auto* branchChoice = new QComboBox;
    branchChoice->setObjectName(QStringLiteral("batchBranch"));
    for (const Branch& branch : branches)
        branchChoice->addItem(branch.name);
    QLineEdit* numberInput = commercialLineEdit(QStringLiteral("batchNumber"));
    QLineEdit* quantityInput = commercialLineEdit(QStringLiteral("batchQuantity"));
    quantityInput->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* expiryButton = new QPushButton(QStringLiteral("Pilih kedaluwarsa"));
    expiryButton->setObjectName(QStringLiteral("batchExpiry"));
    expiryButton->setMinimumHeight(44);
    auto chosenExpiry = std::make_shared<std::optional<QDate>>();
    // Today comes from the workspace clock in local time, taking the yyyy-MM-dd part of its ISO
    // text, so the picker's range follows that clock.
    const QDate today = QDate::fromString(toIsoLocal(workspace.clock().now()).left(10), Qt::ISODate);
    const QPointer<QWidget> window = page->window();
    // The picker lies over the receive dialog, which lies over the window.
    QObject::connect(expiryButton, &QPushButton::clicked, expiryButton, [today, expiryButton, chosenExpiry] {
        runAction(QStringLiteral("pick an expiry"),
                  pickExpiry(expiryButton->window(), today, expiryButton, chosenExpiry));
    });

    int productIndex = 0;
    int branchIndex = 0;
    QString batchNumber;
    double quantity = 0;
    // The check runs when the user confirms. It writes its outputs only when every input is valid,
    // so the values used after the dialog come from the accepted attempt. It captures these locals
    // by reference, and they live in the coroutine frame.
    const auto check = [&, chosenExpiry]() -> std::optional<QString> {
        const std::optional<double> typed = commercial::batchQuantity(quantityInput->text());
        batchNumber = numberInput->text().trimmed();
        // Zero and negative quantities are refused here, and an expiry must have been picked.
        if (batchNumber.isEmpty() || !typed || *typed <= 0 || !*chosenExpiry)
            return QStringLiteral("Isi nomor batch, jumlah positif, dan tanggal kedaluwarsa");
        quantity = *typed;
        productIndex = productChoice->currentIndex();
        branchIndex = branchChoice->currentIndex();
        return std::nullopt;
    };
    auto asking = runCommercialDialog(window,
                                      {.name = QStringLiteral("receiveDialog"),
                                       .title = tx(QStringLiteral("Terima Batch"), QStringLiteral("Receive batch")),
                                       .confirmText = tx(QStringLiteral("Terima"), QStringLiteral("Receive")),
                                       .width = kReceiveDialogWidth,
                                       .bodyHeight = receiveBodyHeight(window)},
                                      {captionedField(QStringLiteral("Produk"), productChoice),
                                       captionedField(QStringLiteral("Cabang"), branchChoice),
                                       captionedField(QStringLiteral("Nomor batch"), numberInput),
                                       quantityField(QStringLiteral("Jumlah"), quantityInput), expiryButton},
                                      check);
    const bool confirmed = co_await std::move(asking);
    // The page may have closed while the dialog was open, so it is checked before the write
    // starts.
    if (!confirmed || !page)
        co_return;

    const Product& product = products.at(productIndex);
    const Branch& branch = branches.at(branchIndex);
    const QString expiresAt = chosenExpiry->value().toString(QStringLiteral("yyyy-MM-dd"));
    // A fresh UUID made on this side becomes the batch id; if the server answers with its own id,
    // the cached row takes that one instead.
    const Json body{{"id", toStdString(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                    {"branchId", toStdString(branch.id)},
                    {"productId", toStdString(product.id)},
                    {"batchNumber", toStdString(batchNumber)},
                    {"quantity", commercial::quantityJson(quantity)},
                    {"expiresAt", toStdString(expiresAt)}};
    std::optional<QString> failure;
    Json answer;
    try {
        auto sending = workspace.sync().commercialWrite(QStringLiteral("/inventory-batches"), body);
        answer = co_await std::move(sending);
        // The cached row starts from the sent body and adds the display names, the receipt time in
        // UTC, a RECEIVED status and whether the receipt still waits for sync.
        Json row = body;
        const Json& answeredId = jsonMember(answer, "id");
        if (!answeredId.is_null())
            row["id"] = toStdString(jsonText(answeredId));
        row["product_name"] = toStdString(product.name);
        row["branch_name"] = toStdString(branch.name);
        row["received_at"] = toStdString(toIsoUtc(workspace.clock().now()));
        row["status"] = "RECEIVED";
        row["pending_receipt"] = isOffline(answer);
        auto storing = workspace.database().commercialCache().saveLocalInventoryBatch(
            row, isOffline(answer) ? QStringLiteral("pending") : QStringLiteral("synced"));
        co_await std::move(storing);
    } catch (const std::exception& error) {
        // Any exception from the send or from the cache save becomes the error text that
        // finishWrite is given.
        failure = errorText(error);
    }
    // The success text depends on whether the answer says the write was kept offline.
    auto finishing = CommercialManagementPage::finishWrite(
        page, failure,
        isOffline(answer) ? QStringLiteral("Batch tersimpan di perangkat; menunggu sinkronisasi")
                          : QStringLiteral("Batch diterima"));
    co_await std::move(finishing);
}

QCoro::Task<> adjustBatch(QPointer<CommercialManagementPage> page, Json batch)
{
    if (!page)
        co_return;
    // The count field opens with the batch's current quantity, or empty when the batch has none.
    const Json& current = jsonMember(batch, "quantity");
    QLineEdit* countInput =
        commercialLineEdit(QStringLiteral("batchCount"), current.is_null() ? QString() : jsonText(current));
    countInput->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    double counted = 0;
    const auto check = [countInput, &counted]() -> std::optional<QString> {
        const std::optional<double> typed = commercial::batchQuantity(countInput->text());
        // No sign check is made here, unlike in receiveBatch, which refuses zero and below.
        if (!typed)
            return QStringLiteral("Masukkan jumlah fisik dengan maksimal 3 angka desimal");
        counted = *typed;
        return std::nullopt;
    };
    auto asking =
        runCommercialDialog(page->window(),
                            {.name = QStringLiteral("countDialog"),
                             .title = QStringLiteral("Sesuaikan ") + jsonTextOrEmpty(jsonMember(batch, "batch_number")),
                             .confirmText = tx(QStringLiteral("Simpan"), QStringLiteral("Save")),
                             .width = kReceiveDialogWidth},
                            {quantityField(QStringLiteral("Jumlah fisik"), countInput)}, check);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !page)
        co_return;

    Workspace& workspace = page->workspace();
    const QString id = jsonTextOrEmpty(jsonMember(batch, "id"));
    std::optional<QString> failure;
    try {
        auto sending = workspace.sync().commercialWrite(
            QStringLiteral("/inventory-batches/") + encodedComponent(id) + QStringLiteral("/adjust"),
            Json{{"quantity", commercial::quantityJson(counted)}});
        const Json answer = co_await std::move(sending);
        // The cached copy changes only after the server call returns: it takes the new quantity,
        // clears pending_receipt and drops sync_status before being saved.
        batch["quantity"] = commercial::quantityJson(counted);
        batch["pending_receipt"] = false;
        batch.erase("sync_status");
        auto storing = workspace.database().commercialCache().saveLocalInventoryBatch(
            batch, isOffline(answer) ? QStringLiteral("pending") : QStringLiteral("synced"));
        co_await std::move(storing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // No success text is passed here, unlike in receiveBatch.
    auto finishing = CommercialManagementPage::finishWrite(page, failure, {});
    co_await std::move(finishing);
}

}  // namespace tessaly
