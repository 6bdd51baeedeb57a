/*
 * Builds and awaits the two small dialogs shown after a sale. HandOffDialog is a BackdropDialog
 * with a wrapped text label and answer buttons, each closing the dialog with its own integer
 * result. awaitAnswer opens a dialog, waits for its finished signal and schedules its deletion.
 * runAfterSaleDialog and runShareDialog add their buttons, make "Selesai" the default and map the
 * integer back to an enum, any unknown value becoming None.
 */
#include "pages/selling/receipt_hand_off_dialogs.h"

#include "core/app_locale.h"
#include "data/documents/receipt_service.h"
#include "pages/selling/checkout_amounts.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

// Fixed label width in pixels, so long text wraps rather than widening the dialog.
const int kTextWidth = 420;

// The dialogs close with the answer's number as their result; Rejected (0) is no answer.
class HandOffDialog final : public BackdropDialog {
public:
    // The name becomes the dialog's object name and, with "Text" appended, the label's.
    HandOffDialog(QWidget* window, const QString& name, const QString& title, const QString& text)
        : BackdropDialog(window, title)
    {
        setObjectName(name);
        auto* label = new QLabel(text);
        label->setObjectName(name + QStringLiteral("Text"));
        label->setWordWrap(true);
        label->setFixedWidth(kTextWidth);
        setBody(label);
    }

    // The answer number is the dialog's result when this button is clicked; icons are drawn in the
    // primary colour at 20 by 20.
    QPushButton* addAnswer(const QString& name, const QString& text, int answer, const QString& icon = {})
    {
        auto* button = new QPushButton(escapeMnemonic(text));
        button->setObjectName(name);
        button->setMinimumHeight(40);
        if (!icon.isEmpty()) {
            button->setIcon(iconNamed(icon, theme::kPrimary));
            button->setIconSize(QSize(20, 20));
        }
        theme::setRole(button, "text");
        addButton(button);
        // done() closes the dialog and finished carries this answer to awaitAnswer.
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        return button;
    }

    // The safe answer: Enter presses it and it has the focus.
    void makeDefault(QPushButton* button)
    {
        theme::setRole(button, "primary");
        setEnterRule(button, true);
        setFocusProxy(button);
    }
};

// open() returns at once, so the result comes from the finished signal; deletion is deferred until
// after the signal has been delivered.
QCoro::Task<int> awaitAnswer(HandOffDialog* dialog)
{
    dialog->open();
    dialog->setFocus();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    dialog->deleteLater();
    co_return result;
}

}  // namespace

// E.g. cash with change 5000 gives "Kembalian " + money(5000); "QRIS" gives "QRIS terkonfirmasi";
// the usage line follows on a new line either way.
QString afterSaleText(const QString& paymentMethod, qint64 change)
{
    const QString outcome = paymentMethod == payment_method::kCash
                                ? QStringLiteral("Kembalian ") + ReceiptService::money(change)
                                : paymentMethod + QStringLiteral(" terkonfirmasi");
    return outcome +
           QStringLiteral("\nStruk dapat dicetak atau dibagikan sebagai PDF melalui WhatsApp dan aplikasi lain.");
}

QCoro::Task<AfterSaleAnswer> runAfterSaleDialog(QWidget* window, AfterSaleView view)
{
    auto* dialog = new HandOffDialog(window, QStringLiteral("afterSaleDialog"),
                                     tx(QStringLiteral("Pembayaran Berhasil"), QStringLiteral("Payment successful")),
                                     afterSaleText(view.paymentMethod, view.change));
    // Rejected is 0, the same result Esc gives, so "Selesai" maps to None.
    QPushButton* done = dialog->addAnswer(
        QStringLiteral("afterSaleDone"), tx(QStringLiteral("Selesai"), QStringLiteral("Completed")), QDialog::Rejected);
    dialog->addAnswer(QStringLiteral("afterSaleShare"), tx(QStringLiteral("Bagikan PDF"), QStringLiteral("Share PDF")),
                      int(AfterSaleAnswer::Share), QStringLiteral("share"));
    // Added only when the receipt was not printed automatically.
    if (view.offersPrint)
        dialog->addAnswer(QStringLiteral("afterSalePrint"),
                          tx(QStringLiteral("Cetak Struk"), QStringLiteral("Print receipt")),
                          int(AfterSaleAnswer::Print), QStringLiteral("print"));
    // Enter closes with no answer instead of starting a print or a share.
    dialog->makeDefault(done);
    auto waiting = awaitAnswer(dialog);
    const int answer = co_await std::move(waiting);
    // Any result other than Print or Share, including Rejected, becomes None.
    co_return answer == int(AfterSaleAnswer::Print) ? AfterSaleAnswer::Print
    : answer == int(AfterSaleAnswer::Share)         ? AfterSaleAnswer::Share
                                                    : AfterSaleAnswer::None;
}

QCoro::Task<ShareAnswer> runShareDialog(QWidget* window)
{
    auto* dialog = new HandOffDialog(
        window, QStringLiteral("shareDialog"), tx(QStringLiteral("Bagikan struk"), QStringLiteral("Share receipt")),
        QStringLiteral("PDF sudah disimpan. Pilih WhatsApp untuk membuka percakapan, lalu lampirkan PDF tersebut. "
                       "Pilih aplikasi lain untuk membuka lokasi file."));
    QPushButton* done = dialog->addAnswer(
        QStringLiteral("shareDone"), tx(QStringLiteral("Selesai"), QStringLiteral("Completed")), QDialog::Rejected);
    dialog->addAnswer(QStringLiteral("shareFolder"), tx(QStringLiteral("Aplikasi lain"), QStringLiteral("Other apps")),
                      int(ShareAnswer::Folder), QStringLiteral("folder_open"));
    dialog->addAnswer(QStringLiteral("shareWhatsApp"), QStringLiteral("WhatsApp"), int(ShareAnswer::WhatsApp),
                      QStringLiteral("chat"));
    dialog->makeDefault(done);
    auto waiting = awaitAnswer(dialog);
    const int answer = co_await std::move(waiting);
    // Rejected and any other unknown result become None.
    co_return answer == int(ShareAnswer::Folder) ? ShareAnswer::Folder
    : answer == int(ShareAnswer::WhatsApp)       ? ShareAnswer::WhatsApp
                                                 : ShareAnswer::None;
}

}  // namespace tessaly
