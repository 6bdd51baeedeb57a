#pragma once

#include "core/timestamp.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class AuditDirectory;
class ShellActions;
class Workspace;
struct AuditListEntry;

// The CSV of the chosen entries: the byte-order mark, the header "Waktu", "Kasir", "Cabang", "Aktivitas",
// "Keterangan", "Nilai sebelum", "Nilai sesudah", "Alasan", then one line per entry in the given order (local time
// with milliseconds and no zone, the raw before and after values), every cell through csvCell, lines separated by
// CR LF with none after the last.
QByteArray auditCsv(const QList<AuditListEntry>& entries, const AuditDirectory& directory);

// "audit-terpilih-" + the local date (YYYY-MM-DD) + ".csv".
QString auditExportFileName(Timestamp now);

// The export of the audit page: the selected entries that pass its filters, in the trail's order, written where
// the user chooses ("Ekspor aktivitas audit terpilih"), complete or not at all. Nothing when none is selected;
// a cancelled dialog says nothing; a success "Audit terpilih berhasil diekspor"; any failure "Ekspor audit gagal: "
// with its text. Never fails; ends quietly once the workspace is gone.
QCoro::Task<> exportSelectedAudit(Workspace& workspace, ShellActions& actions);

}  // namespace tessaly
