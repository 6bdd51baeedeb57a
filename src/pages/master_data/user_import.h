#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The users' spreadsheet import: only for user managers on a linked installation whose server answered at the
// last check. Picks a CSV or XLSX file, reads and checks it off the window's thread (userImportAccounts), asks
// before sending, then sends each account to the server and stores it locally with its audit entry, one after the
// other, stopping at the first failure. Ends with a reload and "<n> pengguna berhasil diimpor.", or "<k> akun
// berhasil. Impor berhenti pada ID <id>: <error>". A file that cannot be used changes nothing and ends in
// "Impor pengguna gagal: <error>".
QCoro::Task<> importUsersExcel(Workspace& workspace, ShellActions& shell, QWidget* window);

}  // namespace tessaly
