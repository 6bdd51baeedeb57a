#pragma once

#include "domain/report_period.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The reports page's "Ekspor laporan": reads the expense categories (roles that may view central reports; a
// failure leaves the list empty), opens the report export dialog over the page for the applied range (else the
// first of this month to today), downloads the chosen report of the active branch and offers to save it as
// "tessaly-pos-<report>-<from>-sampai-<to>.<format>". `downloading` is told when the download starts and ends.
// Nothing more happens once the page is gone. Failures of the download or the save are notices.
QCoro::Task<> openReportExportPicker(Workspace& workspace, ShellActions& actions, QWidget* page,
                                     std::optional<ReportPeriod> appliedRange,
                                     std::function<void(bool)> downloading = {});

}  // namespace tessaly
