#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QPushButton;

namespace tessaly {

class SellingDialog;
class ShellActions;

// Makes the button send the dialog's work while the dialog stays open, the whole dialog disabled meanwhile (so a
// second press sends nothing). Success ends the dialog as confirmed; a failure is the notice of the prefix and the
// advice, and the dialog stays with what was entered. `start` makes the work anew for each press.
void sendWhileOpen(SellingDialog& dialog, QPushButton* button, ShellActions& actions, QString failurePrefix,
                   std::function<QCoro::Task<>()> start);

}  // namespace tessaly
