#pragma once

#include "domain/master_data.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// An entry of a products page menu: its key and its text in the interface language.
struct ProductMenuEntry {
    QString key;
    QString label;

    friend bool operator==(const ProductMenuEntry&, const ProductMenuEntry&) = default;
};

// The "Lainnya" menu: the stock card and the template for everyone; the count by barcode, the count sheet and the
// import for those who manage operations; the review of stock counts for those who approve shifts.
QList<ProductMenuEntry> moreMenuEntries(bool canManageOperations, bool canApproveShifts);
// The work of the entry ("stock_card", "opname", "print_opname", "review_opname", "import"; any other key the
// template).
QCoro::Task<> runMoreMenuEntry(Workspace& workspace, ShellActions& actions, QWidget* window, QString key);

// A product's row menu, offered only to those who manage operations: stock count, edit, and archive ("archive" on
// the table and the tiles, "delete" reading "Nonaktifkan" on the compact cards).
QList<ProductMenuEntry> rowMenuEntries(bool compactCard);
// The work of the entry ("opname", "edit"; "archive" or "delete" archive).
QCoro::Task<> runRowMenuEntry(Workspace& workspace, ShellActions& actions, QWidget* window, QString key,
                              Product product);

// Asks "Arsipkan produk?" and, on yes, archives the product with its audit entry and reloads the workspace.
// Nothing is said on success; a failure propagates.
QCoro::Task<> archiveProduct(Workspace& workspace, ShellActions& actions, QWidget* window, Product product);

}  // namespace tessaly
