#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tessaly::testing {

// The shown dialog of that name over the window, or null.
QDialog* shownDialog(QWidget* window, const QString& name);
// Saves the window with the dialog over it as <build>/screenshots/<name>.png and /tmp/shots-shell/<name>.png.
void saveDialogScreenshot(QWidget* window, QDialog* dialog, const QString& name);
// The shown notice of the window and those queued behind it.
QStringList noticesOf(QWidget* window);

}  // namespace tessaly::testing
