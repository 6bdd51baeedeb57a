#pragma once

#include "core/json.h"
#include "domain/report_period.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// What one export of the financial page covers beyond its report and format.
struct ReportExportScope {
    // A filter key of the export choice and the ids chosen for it.
    QMap<QString, QStringList> detailFilters;
    // The period chosen in the export choice; none exports the page's report period.
    std::optional<ReportPeriod> exportPeriod;
    // A customer or supplier id, several joined by ",".
    QString partyId;
    // That party's invoices or bills, when the export is of one party's ledger.
    std::optional<QList<Json>> partyRows;
};

}  // namespace tessaly
