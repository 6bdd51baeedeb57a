/*
 * Exports the audit page's selected entries as CSV. exportSelectedAudit reads the selected entries
 * under the page's filters, encodes them off the UI thread with auditCsv, asks the file selector
 * for a path with a name from auditExportFileName, and writes the file off the thread. After each
 * await it checks that the workspace still exists; a cancelled save and an empty result end
 * without a message.
 */
#include "pages/audit/audit_export.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/audit_store.h"
#include "data/database/local_database.h"
#include "data/files/report_export_service.h"
#include "pages/audit/audit_texts.h"
#include "platform/file_selector.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <optional>

namespace tessaly {

namespace {

QString auditCsvLine(const QStringList& cells)
{
    QStringList encoded;
    encoded.reserve(cells.size());
    for (const QString& cell : cells)
        encoded.append(ReportExportService::csvCell(cell));
    // Each cell is escaped on its own by csvCell, and only then joined into one line.
    return ReportExportService::csvLine(encoded);
}

}  // namespace

QByteArray auditCsv(const QList<AuditListEntry>& entries, const AuditDirectory& directory)
{
    QStringList lines{
        auditCsvLine({QStringLiteral("Waktu"), QStringLiteral("Kasir"), QStringLiteral("Cabang"),
                      QStringLiteral("Aktivitas"), QStringLiteral("Keterangan"), QStringLiteral("Nilai sebelum"),
                      QStringLiteral("Nilai sesudah"), QStringLiteral("Alasan")})};
    for (const AuditListEntry& listed : entries) {
        const AuditEntry& entry = listed.entry;
        lines.append(auditCsvLine({auditExportTime(listed), directory.cashierName(entry.actorId),
                                   directory.branchLabel(entry.branchId), auditLabel(entry.action), entry.description,
                                   entry.beforeValue, entry.afterValue, entry.reason}));
    }
    // The byte-order mark goes before the header; joining means no line break follows the last
    // line.
    return ReportExportService::byteOrderMark() +
           lines.join(QString::fromLatin1(ReportExportService::csvLineBreak())).toUtf8();
}

QString auditExportFileName(Timestamp now)
{
    // Converted to local time first, so the date in the name matches the user's calendar day.
    const QDate day = QDateTime::fromMSecsSinceEpoch(epochMillis(now), Qt::LocalTime).date();
    return QStringLiteral("audit-terpilih-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
}

QCoro::Task<> exportSelectedAudit(Workspace& workspace, ShellActions& actions)
{
    const QPointer<Workspace> self(&workspace);
    // A copy, so that selection or filter changes made while the export runs do not affect it.
    const AuditPageState state = workspace.data().audit;
    if (state.selectedIds.isEmpty())
        co_return;
    const AuditDirectory directory(workspace.data().userList, workspace.data().branchList);
    std::optional<QString> failure;
    try {
        auto reading = workspace.database().audit().selectedAuditEntries(
            AuditFilter{state.userFilter, state.activityFilter}, state.selectedIds.values());
        QList<AuditListEntry> entries = co_await std::move(reading);
        // No selected entry passed the filters, or the workspace is gone: no message in either
        // case.
        if (!self || entries.isEmpty())
            co_return;
        auto encoding =
            runOffThread([entries = std::move(entries), directory] { return auditCsv(entries, directory); });
        const QByteArray bytes = co_await std::move(encoding);
        if (!self)
            co_return;
        auto asking = workspace.plugins().fileSelector->savePath(QStringLiteral("Ekspor aktivitas audit terpilih"),
                                                                 auditExportFileName(workspace.clock().now()),
                                                                 {QStringLiteral("CSV (*.csv)")});
        const std::optional<QString> path = co_await std::move(asking);
        // A cancelled dialog returns inside the try, skipping the notice below.
        if (!path)
            co_return;
        auto writing = runOffThread([path = *path, bytes] { ReportExportService::writeWhole(path, bytes); });
        co_await std::move(writing);
    } catch (const std::exception& error) {
        // Any failure of reading, encoding, choosing or writing ends up as a single failure
        // notice.
        failure = errorText(error);
    }
    // Actions belong to the workspace's shell, so there is no notice once the workspace is gone.
    if (!self)
        co_return;
    actions.notify(failure ? QStringLiteral("Ekspor audit gagal: ") + *failure
                           : QStringLiteral("Audit terpilih berhasil diekspor"));
}

}  // namespace tessaly
