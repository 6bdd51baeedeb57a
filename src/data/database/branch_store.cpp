/*
 * Stores branches and the company profile through LocalDatabase::run, each operation a lambda on a
 * connection that the task awaits. Each write runs inside a Transaction, together with an optional
 * outbox entry for upload and, for the profile, an optional audit row, so the row and what records
 * it commit together. A branch's time zone may change only while no business table names the
 * branch; that check reads before the write's transaction opens.
 */
#include "data/database/branch_store.h"

#include "core/app_error.h"
#include "data/database/audit_writer.h"
#include "data/database/local_database.h"
#include "data/database/master_record_rows.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/transaction.h"

#include <QUuid>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Table names are fixed literals formatted into the SQL, and the branch id is bound. Each query
// stops at its first match, and the check returns at the first table that has one.
bool hasBusinessActivity(Connection& connection, const QString& branchId)
{
    static const char* const tablesWithBranch[] = {"sales_history", "purchases",       "cash_transactions",
                                                   "expenses",      "ledger_journals", "cash_shifts"};
    for (const char* table : tablesWithBranch) {
        if (!connection
                 .query(QStringLiteral("SELECT 1 FROM %1 WHERE branch_id = ? LIMIT 1").arg(QLatin1String(table)),
                        {branchId})
                 .isEmpty())
            return true;
    }
    // ?1 appears twice and binds the one value, so a transfer counts from either side.
    return !connection
                .query(QStringLiteral("SELECT 1 FROM stock_transfers WHERE from_branch_id = ?1 OR to_branch_id = ?1 "
                                      "LIMIT 1"),
                       {branchId})
                .isEmpty();
}

// There are three outcomes. Nothing comes back when the branch has no row yet, so a new branch
// never counts as a zone change. A NULL zone gives an empty text, so it compared with any
// non-empty zone counts as a change. Otherwise the stored zone comes back.
std::optional<QString> storedTimeZone(Connection& connection, const QString& branchId)
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT time_zone FROM branches WHERE id = ? LIMIT 1"), {branchId});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().optionalText(QStringLiteral("time_zone")).value_or(QString());
}

// The upload body uses camelCase keys and carries the branch's own active flag.
Json branchUpload(const Branch& branch)
{
    return Json{
        {"id", toStdString(branch.id)},
        {"name", toStdString(branch.name)},
        {"address", toStdString(branch.address)},
        {"phone", toStdString(branch.phone)},
        {"active", branch.active},
        {"timeZone", toStdString(branch.timeZone)},
    };
}

Json profileUpload(const CompanyProfile& profile)
{
    return Json{
        {"name", toStdString(profile.name)},
        {"legalName", toStdString(profile.legalName)},
        {"address", toStdString(profile.address)},
        {"phone", toStdString(profile.phone)},
        {"email", toStdString(profile.email)},
        {"taxId", toStdString(profile.taxId)},
        {"receiptFooter", toStdString(profile.receiptFooter)},
        {"qrisMerchantName", toStdString(profile.qrisMerchantName)},
        {"qrisNmid", toStdString(profile.qrisNmid)},
    };
}

// Each audit row gets a fresh UUID as remoteId, so two saves with the same fields still carry two
// remote ids.
AuditFields companyAuditFields(const CompanyProfileAudit& audit, const QString& occurredAt)
{
    AuditFields fields{occurredAt,       audit.actorId,  audit.branchId,   QStringLiteral("COMPANY_CHANGE"),
                       audit.entityType, audit.entityId, audit.description};
    fields.beforeValue = audit.beforeValue;
    fields.afterValue = audit.afterValue;
    fields.remoteId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return fields;
}

}  // namespace

BranchStore::BranchStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<QList<Branch>> BranchStore::branches()
{
    auto reading = m_database.run(
        [](Connection& connection) { return activeRecords<Branch>(connection, QStringLiteral("branches")); });
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<CompanyProfile>> BranchStore::companyProfile()
{
    auto reading = m_database.run([](Connection& connection) -> std::optional<CompanyProfile> {
        const QList<Row> rows = connection.query(QStringLiteral("SELECT * FROM company_profile LIMIT 1"));
        if (rows.isEmpty())
            return std::nullopt;
        return CompanyProfile::fromMap(rows.first());
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> BranchStore::saveBranch(Branch branch, bool queueSync)
{
    auto saving = m_database.run([&clock = m_database.clock(), branch, queueSync](Connection& connection) {
        const std::optional<QString> storedZone = storedTimeZone(connection, branch.id);
        // hasBusinessActivity runs only when a stored zone differs, so saving an unchanged zone or
        // a new branch costs no extra queries.
        if (storedZone && *storedZone != branch.timeZone && hasBusinessActivity(connection, branch.id)) {
            throw StateError(
                QStringLiteral("Zona waktu cabang tidak dapat diubah setelah ada transaksi. Buat "
                               "cabang baru untuk lokasi baru."));
        }
        Transaction transaction(connection);
        upsertRow(connection, QStringLiteral("branches"), branch.toMap());
        if (queueSync) {
            // Qualified because the parameter queueSync hides the function of that name inside the
            // lambda. "MASTER-BRANCH-" plus the id keys the entry per branch.
            tessaly::queueSync(connection, clock, QStringLiteral("/api/v1/admin/branches"),
                               QStringLiteral("MASTER-BRANCH-") + branch.id, branchUpload(branch));
        }
        transaction.commit();
    });
    co_await std::move(saving);
}

QCoro::Task<> BranchStore::saveCompanyProfile(CompanyProfile profile, std::optional<CompanyProfileAudit> audit,
                                              bool queueSync)
{
    auto saving = m_database.run([&clock = m_database.clock(), profile, audit, queueSync](Connection& connection) {
        Transaction transaction(connection);
        upsertRow(connection, QStringLiteral("company_profile"), profile.toMap());
        if (queueSync) {
            // Unlike the branch upload, this one goes out with PUT under the one fixed key
            // "COMPANY-PROFILE".
            tessaly::queueSync(connection, clock, QStringLiteral("/api/v1/company-profile"),
                               QStringLiteral("COMPANY-PROFILE"), profileUpload(profile), QStringLiteral("PUT"));
        }
        if (audit)
            writeAudit(connection, companyAuditFields(*audit, toIsoLocal(clock.now())));
        transaction.commit();
    });
    co_await std::move(saving);
}

QCoro::Task<> BranchStore::deleteBranch(QString branchId)
{
    auto archiving = m_database.run([branchId](Connection& connection) {
        // Checked before the transaction opens, so refusing the main branch writes nothing.
        if (branchId == QLatin1String(kMainBranchId))
            throw StateError(QStringLiteral("Cabang utama tidak dapat diarsipkan"));
        Transaction transaction(connection);
        archiveMasterRecord(connection, QStringLiteral("branches"), QStringLiteral("BRANCH"), branchId,
                            DroppedUploads::PendingOnly);
        transaction.commit();
    });
    co_await std::move(archiving);
}

QCoro::Task<bool> BranchStore::hasBranchBusinessActivity(QString branchId)
{
    auto asking =
        m_database.run([branchId](Connection& connection) { return hasBusinessActivity(connection, branchId); });
    co_return co_await std::move(asking);
}

QCoro::Task<> BranchStore::updateBranchImagePath(QString branchId, QString path)
{
    auto updating = m_database.run([branchId, path](Connection& connection) {
        // A single statement, so no transaction. An id with no row changes nothing and raises no
        // error.
        connection.execute(QStringLiteral("UPDATE branches SET image_url = ? WHERE id = ?"), {path, branchId});
    });
    co_await std::move(updating);
}

}  // namespace tessaly
