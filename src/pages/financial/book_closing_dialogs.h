#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// What the count field's text gives: nothing to read while it holds no digit; otherwise its digits, all others
// dropped, as a whole number, or no value when they exceed a 64-bit integer.
struct CashCountReading {
    bool hasDigits = false;
    std::optional<qint64> amount;
};
CashCountReading readCashCount(const QString& text);

// The cash count dialog: one field, focused, for the cash counted in the drawer. "Simpan & Tutup" (Enter) closes
// it with the count while the field holds a digit and does nothing otherwise; "Batal" and Esc close it without a
// value. Texts through the financial page's label map for the language code.
QCoro::Task<std::optional<qint64>> runCashCountDialog(QWidget* window, QString languageCode);

}  // namespace tessaly
