/*
 * Builds the two dialogs the cart uses and runs them as coroutines. The quantity dialog shows the
 * line's quantity in a decimal number field and answers it through readQuantityText. The cancel
 * dialog asks before emptying the cart and gives the focus to its back button. Both open through
 * awaitDialog, which waits for finished and then schedules deletion, so runQuantityDialog can
 * still read the field afterwards.
 */
#include "pages/selling/cart_dialogs.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "data/documents/receipt_service.h"
#include "pages/selling/cart_actions.h"
#include "ui/backdrop_dialog.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace tessaly {

namespace {

const int kQuantityDialogWidth = 420;
// Subtracted from the body width to leave room for the dialog's own frame.
const int kCartDialogChrome = 2 * 3 * theme::kGrid;

class QuantityDialog final : public BackdropDialog {
public:
    QuantityDialog(QWidget* window, const CartItem& line)
        : BackdropDialog(window, QStringLiteral("Jumlah ") + line.product.name)
    {
        setObjectName(QStringLiteral("quantityDialog"));
        auto* body = new QWidget;
        // The body is 420 wide, or the window width less 80 when that is smaller, minus the frame.
        // A 400-wide window gives min(420, 320) less the frame.
        body->setFixedWidth(std::min(kQuantityDialogWidth, window->width() - 80) - kCartDialogChrome);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        const QString unit = line.product.unit;
        FieldOptions options;
        options.number = true;
        options.decimal = true;
        m_field = new FormField(QStringLiteral("Jumlah (%1) *").arg(unit), options);
        m_field->setObjectName(QStringLiteral("quantityField"));
        // The field starts at the current quantity, and its text is selected below so that typing
        // replaces it.
        m_field->setText(quantityText(line.quantity));
        column->addWidget(m_field);
        // The field always accepts decimals; for whole-number units only this help text and
        // applyQuantity's later refusal enforce whole numbers.
        auto* help = new QLabel(allowsDecimal(line.product) ? QStringLiteral("Boleh desimal, contoh 0,5 ") + unit
                                                            : QStringLiteral("Gunakan bilangan bulat"));
        help->setObjectName(QStringLiteral("quantityHelp"));
        help->setWordWrap(true);
        // The help text is capped at two lines.
        help->setMaximumHeight(2 * help->fontMetrics().lineSpacing() + 2);
        theme::setRole(help, "muted");
        column->addWidget(help);
        setBody(body);

        const DialogButtons buttons = addMainButtons(QStringLiteral("quantityCancel"), QStringLiteral("quantityApply"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        buttons.main->setText(tx(QStringLiteral("Terapkan"), QStringLiteral("Apply")));
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
        // The inner line edit becomes the focus proxy, so awaitDialog's setFocus lands in the
        // field with its text selected.
        if (auto* input = m_field->findChild<QLineEdit*>()) {
            input->selectAll();
            setFocusProxy(input);
        }
    }

    QString text() const { return m_field->text(); }

private:
    FormField* m_field;
};

class CancelCartDialog final : public BackdropDialog {
public:
    CancelCartDialog(QWidget* window, double totalItems, qint64 total)
        : BackdropDialog(window, tx(QStringLiteral("Batalkan keranjang?"), QStringLiteral("Clear cart?")))
    {
        setObjectName(QStringLiteral("cancelCartDialog"));
        // The item count goes through shortestDecimal (for example 2.5 items) and the total
        // through ReceiptService::money.
        auto* text = new QLabel(shortestDecimal(totalItems) + QStringLiteral(" item senilai ") +
                                ReceiptService::money(total) + QStringLiteral(" akan dikeluarkan dari keranjang."));
        text->setObjectName(QStringLiteral("cancelCartText"));
        text->setWordWrap(true);
        text->setMaximumWidth(kQuantityDialogWidth);
        setBody(text);
        // Emptying the cart is destructive: the safe answer has the focus and takes Enter.
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("cancelCartBack"), QStringLiteral("cancelCartConfirm"), EnterPresses::Cancel);
        buttons.cancel->setText(tx(QStringLiteral("Kembali"), QStringLiteral("Back")));
        buttons.main->setText(tx(QStringLiteral("Batalkan Keranjang"), QStringLiteral("Clear Cart")));
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
        setFocusProxy(buttons.cancel);
    }
};

// Opens the dialog, waits for it to close and deletes it later; true when it was accepted.
QCoro::Task<bool> awaitDialog(QDialog* dialog)
{
    // open() returns at once; the coroutine resumes when finished fires with the result code.
    dialog->open();
    dialog->setFocus();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // deleteLater rather than delete, so the caller can still read the dialog right after this
    // returns.
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

}  // namespace

QCoro::Task<std::optional<double>> runQuantityDialog(QWidget* window, CartItem line)
{
    auto* dialog = new QuantityDialog(window, line);
    auto waiting = awaitDialog(dialog);
    const bool applied = co_await std::move(waiting);
    if (!applied)
        co_return std::nullopt;
    // The dialog still exists here, because its deletion waits for the event loop.
    co_return readQuantityText(dialog->text());
}

QCoro::Task<bool> runCancelCartDialog(QWidget* window, double totalItems, qint64 total)
{
    auto* dialog = new CancelCartDialog(window, totalItems, total);
    auto waiting = awaitDialog(dialog);
    co_return co_await std::move(waiting);
}

}  // namespace tessaly
