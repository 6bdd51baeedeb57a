#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

// The closing report dialog and the rules of what it shows.

// "" when the closing had no late returns or voids, else a line break and "Perubahan setelah tutup: <r> retur
// (<refunds>), <v> pembatalan. …".
QString closingAdjustmentNotice(const Json& row);

// Whether the row brings its snapshot (as `snapshot` or `snapshot_json`); the page's closing list does not.
bool closingRowCarriesSnapshot(const Json& row);
// The row's snapshot: `snapshot`, else `snapshot_json`; JSON text decoded; anything that is no object gives an empty
// object.
Json closingRowSnapshot(const Json& row);
// The stored snapshot text of a local closing decoded the same way.
Json closingSnapshotFromText(const QString& text);

// One figure line of the report.
struct ClosingReportFigure {
    QString label;
    // The figure as shown: the money text, or the plain value.
    QString value;
};

// The figures from "Transaksi" to "Selisih kas", each taken from the row, else from the snapshot, else 0.
QList<ClosingReportFigure> closingReportFigures(const Json& row, const Json& snapshot);

// The header lines: document, branch (the page's when the row names none), period and status.
QStringList closingReportHeader(const Json& row, const QString& pageBranchId);

// Shows the report of the closing over the window (520 wide, scrolling) until "Tutup" or Esc closes it; true when
// "Cetak" closed it, to print the closing. Labels and figures in Indonesian, the buttons through the label map.
// Object names: closingReportDialog, closingReportClose, closingReportPrint, closingReportNotice.
QCoro::Task<bool> runClosingReportDialog(QWidget* window, Json row, Json snapshot, QString pageBranchId,
                                         QString languageCode);

}  // namespace tessaly
