#pragma once

#include "domain/cart.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// "Jumlah <name>": the line's quantity in a field that takes digits, "," and "."; "Terapkan" or Enter answers the
// text as a number (nothing when it is none), "Batal", Esc or a click outside answer nothing.
QCoro::Task<std::optional<double>> runQuantityDialog(QWidget* window, CartItem line);

// "Batalkan keranjang?": true only for "Batalkan Keranjang"; "Kembali", Esc or a click outside answer false.
QCoro::Task<bool> runCancelCartDialog(QWidget* window, double totalItems, qint64 total);

}  // namespace tessaly
