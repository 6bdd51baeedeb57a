#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

// "Diagnostik koneksi": the server address in use as selectable text, and "Tutup". Object name
// "connectionDiagnostics"; returns when it is closed.
QCoro::Task<> showConnectionDiagnostics(QWidget* window, QString serverAddress);

}  // namespace tessaly
