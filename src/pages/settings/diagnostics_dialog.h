#pragma once

#include <qcoro/qcorotask.h>

namespace tessaly {

struct SellingContext;

// "Diagnostik Dukungan": builds the diagnostic report and shows it as indented JSON, to copy ("Salin") or save
// ("Simpan JSON" as tessaly-pos-diagnostic-<epoch ms>.json, UTF-8). A report that cannot be built is a notice
// "Diagnostik belum dapat dibuat: " + the error. Object name "diagnosticsDialog".
QCoro::Task<> showDiagnostics(SellingContext context);

}  // namespace tessaly
