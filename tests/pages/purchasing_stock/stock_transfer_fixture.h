#pragma once

#include "stock_fixture.h"

#include <QString>

class QLineEdit;

namespace tessaly {
class StockActionListView;
}

namespace tessaly::testing {

inline const QString kTransfersPath = QStringLiteral("/api/v1/admin/stock-transfers");
inline const QString kBranchTransfers = QStringLiteral("/api/v1/admin/stock-transfers?branchId=BRANCH-001");
inline const QString kVariancesPath = QStringLiteral("/api/v1/admin/inventory-variances");
inline const QString kBranchVariances =
    QStringLiteral("/api/v1/admin/inventory-variances?status=OPEN&branchId=BRANCH-001");

// The stock shop of StockFixture signed in on the server and reachable, with the branches Pusat (BRANCH-001, the
// active one), Cabang Dua (BRANCH-002) and Cabang Tutup (BRANCH-003, inactive) in the window's branch list (in
// memory only: a reload of the window reads the stored branches again).
struct TransferFixture : StockFixture {
    explicit TransferFixture(bool reachable = true);

    void setReachable(bool reachable);
    // The line input of the field (a form field or a suggestion field) of that object name in the dialog.
    QLineEdit* input(QDialog* shown, const QString& objectName) const;
    // Waits for the list of the dialog to show and returns it (null when it never shows).
    StockActionListView* shownList(const QString& dialogName, const QString& listName) const;
    // Presses the dialog's button of that object name.
    void press(QDialog* shown, const QString& buttonName);
};

}  // namespace tessaly::testing
