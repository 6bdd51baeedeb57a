#pragma once

#include "domain/master_data.h"
#include "domain/report_period.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The filters of the transaction history; empty values match every row.
struct ReportFilters {
    std::optional<ReportPeriod> range;
    QString branch;
    // Empty, "COMPLETED" or "VOIDED".
    QString status;
    QString cashier;
    // Trimmed.
    QString query;

    bool isEmpty() const;
    friend bool operator==(const ReportFilters& a, const ReportFilters& b);
};

// The names the history shows for branch and user ids.
class ReportDirectory {
public:
    ReportDirectory() = default;
    ReportDirectory(const QList<Branch>& branches, const QList<Cashier>& users);

    // The name of the first branch with the id; empty when there is none.
    QString branchName(const QString& branchId) const { return m_branches.value(branchId); }
    // The name of the first user with the id, else the id itself.
    QString cashierName(const QString& userId) const { return m_users.value(userId, userId); }
    bool hasBranch(const QString& branchId) const { return m_branches.contains(branchId); }
    bool hasUser(const QString& userId) const { return m_users.contains(userId); }

private:
    QHash<QString, QString> m_branches;
    QHash<QString, QString> m_users;
};

// The English text when the interface is in English, else the Indonesian one.
QString reportText(const QString& indonesian, const QString& english);

// A period's days as YYYY-MM-DD joined by " – ".
QString reportRangeText(const ReportPeriod& period);

// The applied filters in words, joined by " · "; empty when none is applied.
QString reportFilterLabel(const ReportFilters& filters, const ReportDirectory& directory);

}  // namespace tessaly
