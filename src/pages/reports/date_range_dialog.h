#pragma once

#include "domain/report_period.h"

#include <QDate>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// Asks for a range of days between `first` and `last`, preset to `current`; nothing when dismissed. The end is
// never before the start. Object name of the dialog "dateRangeDialog"; its fields "rangeStart" and "rangeEnd".
QCoro::Task<std::optional<ReportPeriod>> pickDateRange(QWidget* window, QDate first, QDate last,
                                                       std::optional<ReportPeriod> current);

}  // namespace tessaly
