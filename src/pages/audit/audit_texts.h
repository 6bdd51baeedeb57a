#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

struct AuditListEntry;
struct Branch;
struct Cashier;

// The label of an activity code, Indonesian in both languages of the interface; any other code as it is.
QString auditLabel(const QString& action);

// A before or after value ("key=value" pieces separated by ";") for reading: each piece on its own line, a known
// key by its label ("sold=2" reads "Jumlah terjual: 2"), a piece without "=" trimmed, empty pieces dropped;
// "Tidak ada" for a blank value.
QString readableAuditValue(const QString& value);

// The names the audit trail shows for user and branch ids, taken from the window's lists.
class AuditDirectory {
public:
    AuditDirectory() = default;
    AuditDirectory(const QList<Cashier>& users, const QList<Branch>& branches);

    // The name of the first user with this id, else the id itself.
    QString cashierName(const QString& userId) const;
    // "Semua cabang" for a blank id or one that reads "null" in any case; else the branch's name, else the id.
    QString branchLabel(const QString& branchId) const;

private:
    QHash<QString, QString> m_userNames;
    QHash<QString, QString> m_branchNames;
};

// The entry's time in local time: as the table shows it ("2025-03-01 10:11:12"), as the details show it
// ("2025-03-01 10:11:12.000") and as the export writes it ("2025-03-01T10:11:12.000"). A time that could not be
// read is given as it was stored.
QString auditTableTime(const AuditListEntry& listed);
QString auditDetailTime(const AuditListEntry& listed);
QString auditExportTime(const AuditListEntry& listed);

// The business record behind an entry as the details show it: a title (empty for customers, suppliers and
// products) and its lines. Without a record, no title and the one line that it is not available.
struct AuditContextBlock {
    QString title;
    QStringList lines;

    friend bool operator==(const AuditContextBlock&, const AuditContextBlock&) = default;
};
// `record` is null (or an empty object) when there is none; values of any kind read as text.
AuditContextBlock auditContextBlock(const QString& entityType, const Json& record);

}  // namespace tessaly
