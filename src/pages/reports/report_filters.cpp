/*
 * Implements the transaction history's filter value, a name lookup by id, and the texts that
 * describe the applied filters. ReportDirectory indexes branch and user names once.
 * reportFilterLabel reads the directory to turn a ReportFilters into one line of words in the
 * interface language.
 */
#include "pages/reports/report_filters.h"

#include "core/app_locale.h"

#include <QStringList>

namespace tessaly {

bool ReportFilters::isEmpty() const
{
    // Counts as empty only when no range is set and every text field is empty.
    return !range && branch.isEmpty() && status.isEmpty() && cashier.isEmpty() && query.isEmpty();
}

bool operator==(const ReportFilters& a, const ReportFilters& b)
{
    // Two unset ranges are equal, and a set range never equals an unset one. Two set ranges
    // compare their start and end days.
    const bool sameRange = a.range.has_value() == b.range.has_value() &&
                           (!a.range || (a.range->start == b.range->start && a.range->end == b.range->end));
    return sameRange && a.branch == b.branch && a.status == b.status && a.cashier == b.cashier && a.query == b.query;
}

ReportDirectory::ReportDirectory(const QList<Branch>& branches, const QList<Cashier>& users)
{
    for (const Branch& branch : branches) {
        // The first record with an id wins, and later duplicates are ignored.
        if (!m_branches.contains(branch.id))
            m_branches.insert(branch.id, branch.name);
    }
    for (const Cashier& user : users) {
        if (!m_users.contains(user.id))
            m_users.insert(user.id, user.name);
    }
}

QString reportText(const QString& indonesian, const QString& english)
{
    return tx(indonesian, english);
}

QString reportRangeText(const ReportPeriod& period)
{
    // Both days in ISO form, joined by a spaced en dash.
    return period.start.toString(Qt::ISODate) + QStringLiteral(" – ") + period.end.toString(Qt::ISODate);
}

QString reportFilterLabel(const ReportFilters& filters, const ReportDirectory& directory)
{
    QStringList parts;
    if (filters.range)
        parts << reportRangeText(*filters.range);
    if (!filters.branch.isEmpty()) {
        const QString name = directory.branchName(filters.branch);
        parts << reportText(QStringLiteral("cabang"), QStringLiteral("branch")) + QStringLiteral(": ") +
                     (directory.hasBranch(filters.branch) ? name : filters.branch);
    }
    if (!filters.status.isEmpty()) {
        // Any status other than VOIDED is described as completed.
        const QString status = filters.status == QLatin1String("VOIDED")
                                   ? tx(QStringLiteral("Dibatalkan"), QStringLiteral("Voided"))
                                   : tx(QStringLiteral("Selesai"), QStringLiteral("Completed"));
        parts << reportText(QStringLiteral("status"), QStringLiteral("status")) + QStringLiteral(": ") + status;
    }
    if (!filters.cashier.isEmpty())
        parts << directory.cashierName(filters.cashier);
    if (!filters.query.isEmpty())
        parts << reportText(QStringLiteral("cari"), QStringLiteral("search")) + QStringLiteral(": ") + filters.query;
    // A filter set with nothing applied gives no parts, and so an empty text.
    return parts.join(QStringLiteral(" · "));
}

}  // namespace tessaly
