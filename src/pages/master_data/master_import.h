#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The spreadsheet import of products, customers and suppliers ("products", "customers", "suppliers"): picks a
// CSV or XLSX file, reads and checks it off the window's thread with progress, shows the preview and, when the
// user confirms, stores the good rows in one local transaction that queues them, then notifies "<n> <word>
// tersimpan lokal · menunggu sinkronisasi" and reloads. Any failure ends in "Impor Excel gagal: <error>" with
// nothing stored; no file chosen does nothing.
QCoro::Task<> importExcel(Workspace& workspace, ShellActions& shell, QWidget* window, QString type);

// Builds the import template of "products", "customers", "suppliers" or "users" and lets the user save it as
// "template-<type>.xlsx"; a saved file gives "Template Excel berhasil disimpan. Isi data pada sheet Data.", a
// failure its error as the notice.
QCoro::Task<> downloadExcelTemplate(Workspace& workspace, ShellActions& shell, QString type);

// The two header buttons of the customers and suppliers pages: "Template Excel" and "Impor Excel", the latter
// enabled only for operation managers. window is where the import's dialogs open.
// The text of an import's failure notice: the error's text with its first "Bad state: " taken out.
QString importFailureText(const std::exception& error);

QWidget* excelImportActions(Workspace& workspace, ShellActions& shell, QWidget* window, const QString& type);
// The same buttons for an import of the page's own: the import button is enabled while mayImport holds and starts
// runImport.
QWidget* excelImportActions(Workspace& workspace, ShellActions& shell, const QString& type,
                            std::function<bool()> mayImport, std::function<QCoro::Task<>()> runImport);

}  // namespace tessaly
