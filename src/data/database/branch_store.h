#pragma once

#include "domain/master_data.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// The audit row that a change of the company profile leaves; the company page fills it (entity COMPANY with id
// "1" for the profile, PAYMENT with id QRIS for the QRIS merchant settings).
struct CompanyProfileAudit {
    QString actorId;
    QString branchId;
    QString description;
    QString entityType;
    QString entityId;
    QString beforeValue;
    QString afterValue;
};

// Branches and the company profile. The time zone of a branch with business activity is fixed, and the main
// branch cannot be archived; everything else is written as given.
class BranchStore {
public:
    static constexpr auto kMainBranchId = "BRANCH-001";

    explicit BranchStore(LocalDatabase& database);

    QCoro::Task<QList<Branch>> branches();
    // The profile, or nothing before the company is set up.
    QCoro::Task<std::optional<CompanyProfile>> companyProfile();

    // Refuses a time-zone change of a branch with business activity; else stores the branch with its own active
    // flag and, with queueSync, queues its upload. A time-zone change confirmed by the server passes false.
    QCoro::Task<> saveBranch(Branch branch, bool queueSync = true);
    // Stores the profile as row 1; queues its upload with queueSync and writes the audit row when one is given.
    QCoro::Task<> saveCompanyProfile(CompanyProfile profile, std::optional<CompanyProfileAudit> audit = std::nullopt,
                                     bool queueSync = true);
    // Records an archive the server has accepted and drops the branch's waiting uploads. The main branch is refused.
    QCoro::Task<> deleteBranch(QString branchId);

    // True when a sale, purchase, cash transaction, expense, journal, shift or stock transfer names the branch.
    QCoro::Task<bool> hasBranchBusinessActivity(QString branchId);
    QCoro::Task<> updateBranchImagePath(QString branchId, QString path);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
