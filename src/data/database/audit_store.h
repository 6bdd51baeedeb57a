#pragma once

#include "core/json.h"
#include "core/row.h"
#include "data/database/row_changes.h"
#include "domain/audit_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// The audit page's filters: an empty text lets every entry pass.
struct AuditFilter {
    QString actorId;
    QString action;

    friend bool operator==(const AuditFilter&, const AuditFilter&) = default;
};

// An entry as the audit page lists it. A stored time that cannot be read is kept as it was stored (the entry's
// own time then stays at 1970); such entries are listed after all others.
struct AuditListEntry {
    AuditEntry entry;
    std::optional<QString> unreadableTime;

    friend bool operator==(const AuditListEntry&, const AuditListEntry&) = default;
};

// What the audit page shows of the trail, read at one moment.
struct AuditTrailPage {
    // Where the trail's record of changes stood when it was read: an equal mark later means nothing changed.
    ChangeMark mark;
    // The filters it was read for.
    AuditFilter filter;
    // The distinct non-empty actors other than "SYSTEM", and the distinct actions, each sorted by text.
    QStringList actors;
    QStringList actions;
    qint64 filteredCount = 0;
    // The asked page, kept within the pages there are (0 when nothing passes the filters).
    int pageIndex = 0;
    QList<AuditListEntry> entries;
    // Entries the server refused, which wait for the user's review.
    qint64 rejectedCount = 0;
};

// The local audit trail (`audit_log`): writing entries, their upload state towards the central server
// (central ids, acceptance, refusals), the events pulled back from it, and the listings of the audit page.
// Operations that change several tables write their entry inside their own transaction with writeAudit
// (audit_writer.h).
class AuditStore {
public:
    // Rows handed to one upload.
    static constexpr int kUploadBatchSize = 200;

    explicit AuditStore(LocalDatabase& database);

    // One entry, now in local time, with a new central id; a plain insert.
    QCoro::Task<> recordAudit(QString action, QString actorId, QString branchId, QString description, QString entityId,
                              QString entityType, QString afterValue = {}, QString beforeValue = {},
                              QString reason = {});

    // The oldest rows waiting for upload (not synced, not refused), by id.
    QCoro::Task<QList<Row>> pendingAuditEvents();
    // The row's central event id, created on first use and the same on every later call. Fails with "Catatan
    // Audit tidak ditemukan" for an unknown row and "ID Audit tidak dapat disimpan" when no id can be stored.
    QCoro::Task<QString> ensureAuditRemoteId(qint64 auditId);
    QCoro::Task<> markAuditEventSynced(qint64 auditId, QString remoteId);
    // Records that the server refused the row (replacing an earlier refusal); the row leaves the uploads.
    QCoro::Task<> rejectAuditEvent(qint64 auditId, QString reason);
    // Every refused row: its columns, `sync_rejection` (the refusal's reason) and `rejected_at`, by id.
    QCoro::Task<QList<Row>> rejectedAuditEvents();
    // Forgets the refusal, so the next upload takes the row again.
    QCoro::Task<> retryRejectedAuditEvent(qint64 auditId);

    // Stores events of the server's trail (a JSON array of objects with snake_case keys) as synced rows, in one
    // transaction. An event already held (same central id) stays as it is; one without an id is skipped. An
    // unreadable time fails the whole batch: "Waktu audit server tidak valid" (FormatError), or an
    // ArgumentError for milliseconds beyond the representable dates.
    QCoro::Task<> cacheRemoteAuditEvents(Json events);

    // The trail, newest first (compared as instants, then larger id first), filtered by the non-empty arguments.
    QCoro::Task<QList<AuditEntry>> auditEntries(QString action = {}, QString actorId = {});
    // The audit page's reads, in the trail's order (newest instant first, then larger id; audit_order.h), without
    // reading the whole trail: the filter choices, the filtered count, one page of `pageSize` entries and the
    // count of refused entries.
    QCoro::Task<AuditTrailPage> auditTrailPage(AuditFilter filter, int pageIndex, int pageSize);
    // Where the record of changes to the trail and its refusals stands now, which costs next to nothing.
    QCoro::Task<ChangeMark> auditTrailMark();
    // How many of the selected ids belong to entries that pass the filters.
    QCoro::Task<qint64> selectedAuditCount(AuditFilter filter, QList<qint64> selectedIds);
    // The number of entries in the trail.
    QCoro::Task<qint64> auditEntryCount();
    // The selected entries that pass the filters, in the trail's order.
    QCoro::Task<QList<AuditListEntry>> selectedAuditEntries(AuditFilter filter, QList<qint64> selectedIds);

    // The business record behind an entry (a sale or purchase with its lines, or a customer, supplier or
    // product) as a JSON object; JSON null when the entity type has none or the record no longer exists.
    QCoro::Task<Json> auditBusinessContext(AuditEntry entry);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
