#pragma once

#include <QString>

class QWidget;

namespace tessaly {

// One line of the payment dialog, the review and the purchase dialog: the label on the left taking the width
// left over, 12 px, then the amount (already formatted) right-aligned in figures of equal width, so the amounts
// of successive rows line up on their right edge. `strong` sets both in the medium title style instead of the
// medium body style.
QWidget* paymentRow(const QString& label, const QString& amount, bool strong = false, QWidget* parent = nullptr);

}  // namespace tessaly
