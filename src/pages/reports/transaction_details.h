#pragma once

#include "core/json.h"
#include "ui/backdrop_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// The item maps of a sale from the first source that has any: a central-only row's own items, the local sale
// lines, the row's own items, the own items of its central twin (null when there is none); else an empty list.
QCoro::Task<Json> saleDetailItems(LocalDatabase& database, Json row, Json centralTwin);

// The details of one sale: cashier, branch, promotion and voucher, its items (or the note that they are not
// available), and the total, in a scrollable column 460 wide, with one button, "Tutup". Object name
// "transactionDetails".
class TransactionDetailsDialog final : public BackdropDialog {
    Q_OBJECT

public:
    TransactionDetailsDialog(QWidget* window, const Json& row, const Json& items, const QString& cashierName);
};

}  // namespace tessaly
