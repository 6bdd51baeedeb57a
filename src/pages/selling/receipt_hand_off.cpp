/*
 * Gives the cashier the receipt after a recorded sale. handOverReceipt prints first when automatic
 * printing is set, then awaits the after-sale dialog and runs printing or shareReceipt.
 * shareReceipt wraps shareSteps so a thrown error becomes a notice. shareSteps builds the PDF,
 * asks where to save it, then opens the folder or a WhatsApp message, trying the app link before
 * the web link. Because the checkout window can close during any await, alive() or shown() is
 * checked after them before it is used again.
 */
#include "pages/selling/receipt_hand_off.h"

#include "core/app_error.h"
#include "data/documents/receipt_service.h"
#include "pages/selling/checkout_dialogs.h"
#include "platform/file_selector.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDebug>

#include <exception>
#include <optional>

namespace tessaly {

namespace {

// An AppError gives its own message; any other exception gives its what() text read as UTF-8.
QString failureText(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const AppError*>(&error))
        return known->message();
    return QString::fromUtf8(error.what());
}

// Print failure arrives as result.ok false rather than an exception, and ends in a notice with the
// error text.
QCoro::Task<> printReceipt(CheckoutWindow& window, ReceiptData receipt)
{
    Workspace& workspace = window.workspace();
    auto printing =
        ReceiptService::printReceipt(*workspace.plugins().printing, std::move(receipt), workspace.data().printerSetup);
    const PrintResult result = co_await std::move(printing);
    if (!result.ok)
        window.notify(QStringLiteral("Gagal mencetak struk: ") + result.error);
}

// An exception from the app link is only logged, so the web link is still tried; an exception from
// the web link is not caught here and reaches shareReceipt.
QCoro::Task<> openWhatsApp(CheckoutWindow& window, ReceiptData receipt, QString path)
{
    const WhatsAppLinks links = whatsAppLinks(QStringLiteral("Struk transaksi ") + receipt.id + QStringLiteral(" · ") +
                                              ReceiptService::money(receipt.total) +
                                              QStringLiteral(". Silakan lampirkan PDF struk yang telah disimpan."));
    UrlLauncher& launcher = *window.workspace().plugins().urlLauncher;
    bool opened = false;
    try {
        auto opening = launcher.openUrl(links.app);
        opened = co_await std::move(opening);
    } catch (const std::exception& error) {
        qInfo().noquote() << "The WhatsApp application did not open:" << errorText(error);
    }
    // No web attempt once the app opened or the window has gone.
    if (opened || !window.alive())
        co_return;
    auto openingWeb = launcher.openUrl(links.web);
    opened = co_await std::move(openingWeb);
    if (!opened)
        window.notify(QStringLiteral("WhatsApp tidak dapat dibuka. PDF sudah tersimpan di ") + path);
}

QCoro::Task<> shareSteps(CheckoutWindow& window, ReceiptData receipt)
{
    // Printer settings are copied before the await so the PDF uses the paper width and orientation
    // in force when sharing began.
    const PrinterSettings settings = window.workspace().data().printerSetup;
    auto building = ReceiptService::build(receipt, settings.paperWidth, settings.invoiceLandscape);
    const QByteArray pdf = co_await std::move(building);
    if (!window.alive())
        co_return;
    auto saving = window.workspace().plugins().fileSelector->saveFile(
        QStringLiteral("Simpan PDF struk untuk dibagikan"), receiptFileName(receipt.id), pdf,
        {QStringLiteral("PDF (*.pdf)")});
    const std::optional<QString> path = co_await std::move(saving);
    // A cancelled save (no path) ends quietly, with no notice.
    if (!path || !window.shown())
        co_return;
    auto asking = window.dialogs().share();
    const ShareAnswer answer = co_await std::move(asking);
    if (!window.alive())
        co_return;
    // Any other answer, including None, does nothing more.
    if (answer == ShareAnswer::Folder) {
        window.workspace().plugins().services->showFileInFolder(*path);
    } else if (answer == ShareAnswer::WhatsApp) {
        auto opening = openWhatsApp(window, receipt, *path);
        co_await std::move(opening);
    }
}

}  // namespace

// The message is percent-encoded once and the same text is used in both links.
WhatsAppLinks whatsAppLinks(const QString& message)
{
    const QByteArray text = QUrl::toPercentEncoding(message);
    return {QUrl::fromEncoded("whatsapp://send?text=" + text, QUrl::StrictMode),
            QUrl::fromEncoded("https://wa.me/?text=" + text, QUrl::StrictMode)};
}

// E.g. a sale id "a1b2c3d4-9f00" gives "struk-a1b2c3d4.pdf"; an id shorter than 8 characters is
// used whole.
QString receiptFileName(const QString& saleId)
{
    return QStringLiteral("struk-") + saleId.left(8) + QStringLiteral(".pdf");
}

QCoro::Task<> handOverReceipt(CheckoutWindow& window, ReceiptData receipt)
{
    const bool autoPrint = window.workspace().data().printerSetup.autoPrint;
    if (autoPrint) {
        auto printing = printReceipt(window, receipt);
        co_await std::move(printing);
    }
    if (!window.shown())
        co_return;
    // The print button is offered only when the receipt was not already printed automatically.
    auto asking = window.dialogs().afterSale(AfterSaleView{receipt.paymentMethod, receipt.change, !autoPrint});
    const AfterSaleAnswer answer = co_await std::move(asking);
    if (!window.alive())
        co_return;
    if (answer == AfterSaleAnswer::Print) {
        auto printing = printReceipt(window, receipt);
        co_await std::move(printing);
    } else if (answer == AfterSaleAnswer::Share) {
        auto sharing = shareReceipt(window, receipt);
        co_await std::move(sharing);
    }
}

// Errors thrown anywhere in saving, building or opening end here as one notice.
QCoro::Task<> shareReceipt(CheckoutWindow& window, ReceiptData receipt)
{
    std::optional<QString> failure;
    try {
        auto sharing = shareSteps(window, std::move(receipt));
        co_await std::move(sharing);
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    if (failure)
        window.notify(QStringLiteral("Gagal membagikan struk: ") + *failure);
}

}  // namespace tessaly
