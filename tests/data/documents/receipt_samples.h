#pragma once

#include "data/documents/receipt_data.h"

#include <QString>

namespace tessaly::testing {

// A sale of 31 January 2024 14:05:09 in Jakarta at "Toko Sinar Jaya", paid in cash, without customer, points,
// note, logo or QRIS image; its lines are "Kopi Susu 1", "Kopi Susu 2", ... at Rp10.000 each, one of each.
ReceiptData sampleReceipt(int lines = 2);

// The sample with everything the documents can show: a customer, discount, tax, change, payment detail,
// points and a note.
ReceiptData fullReceipt();

// Writes a small PNG picture to the path.
void writePicture(const QString& path);

}  // namespace tessaly::testing
