#pragma once

#include "domain/master_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The category choices of the count sheet: "Semua kategori", then the distinct trimmed categories of the products,
// empty ones left out, sorted by character code.
QStringList stockCountSheetCategories(const QList<Product>& products);
// The products of the choice, in list order: all for "Semua kategori", else those whose trimmed category is it.
QList<Product> stockCountSheetProducts(const QList<Product>& products, const QString& category);

// "Cetak Lembar Stok Opname", for those who manage operations: the category, blind mode and A4 sheet, then the
// sheet built off the window's thread with its progress shown, and printed: A4 through the system print dialog
// under "Lembar Stok Opname", a roll on the receipt printer. Refusals and failures are notices.
QCoro::Task<> printStockCountSheet(Workspace& workspace, ShellActions& actions, QWidget* window);

}  // namespace tessaly
