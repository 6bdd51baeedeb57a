#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace tessaly {

// A short notice at the bottom of the window of context, gone after the duration. Its object name is "snackBar".
void showSnackBar(QWidget* context, const QString& text,
                  std::chrono::milliseconds duration = std::chrono::milliseconds(4000));

}  // namespace tessaly
