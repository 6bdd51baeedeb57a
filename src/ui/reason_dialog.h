#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// Asks for the reason of a correction in a modal dialog over the window: the reason trimmed of surrounding white
// space (at least 5 characters) when the user continues, nothing when the user cancels or clicks outside.
QCoro::Task<std::optional<QString>> runReasonDialog(QWidget* window, QString title);

}  // namespace tessaly
