#pragma once

#include "pages/selling/checkout_dialogs.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

// "Kembalian <money>" for cash, else "<method> terkonfirmasi", then what the receipt can be used for.
QString afterSaleText(const QString& paymentMethod, qint64 change);

// "Pembayaran Berhasil": "Selesai" (the default: Enter), "Bagikan PDF" and, when offered, "Cetak Struk". Esc or a
// click outside answer nothing, as "Selesai" does.
QCoro::Task<AfterSaleAnswer> runAfterSaleDialog(QWidget* window, AfterSaleView view);

// "Bagikan struk": "Selesai" (nothing), "Aplikasi lain" (the folder) and "WhatsApp".
QCoro::Task<ShareAnswer> runShareDialog(QWidget* window);

}  // namespace tessaly
