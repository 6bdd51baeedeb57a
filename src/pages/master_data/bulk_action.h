#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The bulk action of a list page's selection bar: page "products", "customers", "suppliers", "branches" or
// "users"; action "archive" (the first four), "deactivate", "activate" or "delete" (users). Asks "<verb> <n>
// data?" over the window, then handles the selected ids one after another under the page's rules (the bar's right
// is checked again: without it every id is passed over), showing "<k> dari <n>", collects failures without
// stopping, and ends with the selection emptied, a reload and the summary notices. Cancelling changes nothing.
QCoro::Task<> runBulkAction(Workspace& workspace, ShellActions& shell, QWidget* window, QString page, QString action);

}  // namespace tessaly
