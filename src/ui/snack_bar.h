#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

class QWidget;

namespace tessaly {

// A short notice at the bottom of the window of context, above any dialog open over it, gone after the duration.
// Notices of one window queue: each shows once the one before it has gone; a notice whose text is showing or waiting
// already is not queued again. The shown notice's object name is "snackBar".
void showSnackBar(QWidget* context, const QString& text,
                  std::chrono::milliseconds duration = std::chrono::milliseconds(4000));

// The notices of the window of context that wait behind the shown one, oldest first.
QStringList queuedSnackBars(QWidget* context);

}  // namespace tessaly
