#pragma once

#include "data/documents/receipt_data.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace tessaly {

class CheckoutWindow;

// The WhatsApp application's link and the web share link, both carrying the message as their text.
struct WhatsAppLinks {
    QUrl app;
    QUrl web;
};
WhatsAppLinks whatsAppLinks(const QString& message);

// "struk-" + the first 8 characters of the sale's id + ".pdf".
QString receiptFileName(const QString& saleId);

// Hands the recorded sale's receipt to the cashier: prints it when the shop prints automatically, then offers
// printing (otherwise) and sharing in the after-sale dialog. Nothing here fails: every failure ends in a notice
// and the sale stays recorded.
QCoro::Task<> handOverReceipt(CheckoutWindow& window, ReceiptData receipt);

// Saves the receipt's PDF where the cashier chooses, then opens its folder or a WhatsApp message about it.
// Cancelling the save ends quietly; a failure ends in "Gagal membagikan struk: " + its text.
QCoro::Task<> shareReceipt(CheckoutWindow& window, ReceiptData receipt);

}  // namespace tessaly
