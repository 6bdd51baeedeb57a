#pragma once

#include "domain/report_period.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tessaly {

// The names a filter list offers: (id, name) pairs in the caller's order, by filter key ("productIds",
// "customerIds", "supplierIds", "expenseCategoryIds").
using ReportFilterOptions = QHash<QString, QList<std::pair<QString, QString>>>;

// What the report export dialog returns: the server report id to request, "pdf" or "xlsx", the chosen ids of
// each filter key in force (in the order of the filter keys; keys with nothing chosen are absent) and the period.
struct ReportExportChoice {
    QString report;
    QString format;
    QList<std::pair<QString, QStringList>> filters;
    ReportPeriod range;

    friend bool operator==(const ReportExportChoice& a, const ReportExportChoice& b)
    {
        return a.report == b.report && a.format == b.format && a.filters == b.filters &&
               a.range.start == b.range.start && a.range.end == b.range.end;
    }
};

// One group of the report list: its name and its ids in order.
struct ReportGroup {
    QString name;
    QStringList ids;
};

// The catalogue of the central operations reports.
namespace report_catalogue {
// Every report id in catalogue order.
const QStringList& reportIds();
QString reportTitle(const QString& id);
const QList<ReportGroup>& reportGroups();
// The detailed form of a summary report, or nothing.
std::optional<QString> detailFormOf(const QString& id);
// The summary report a detail id belongs to, or nothing.
std::optional<QString> summaryOf(const QString& detailId);
// The grouping filter keys of a report, in order, with the grouped ids.
QList<std::pair<QString, QString>> groupingsOf(const QString& id);
// The filter lists of a detail report.
QStringList detailFiltersOf(const QString& id);
// "Produk", "Pelanggan", "Pemasok", "Pos biaya".
QString filterLabel(const QString& filterKey);
// The order of the filter keys.
const QStringList& filterKeys();
}  // namespace report_catalogue

// The state of one opening of the report export dialog and its rules, without widgets.
class ReportExportState {
public:
    // At most this many ids can be chosen over all filter keys.
    static constexpr int kMaxChosenIds = 50;

    struct Inputs {
        QDate start;
        QDate end;
        bool cashier = false;
        std::optional<QString> initialReport;
        std::function<QString(const QString&)> translate;
        QDate today;
    };

    explicit ReportExportState(Inputs inputs);

    const QStringList& offeredReports() const { return m_offered; }
    const QString& selectedReport() const { return m_selected; }
    bool detail() const { return m_detail; }
    const std::optional<QString>& grouping() const { return m_grouping; }
    const ReportPeriod& period() const { return m_period; }
    int reportYear() const { return m_reportYear; }
    QDate earliestDate() const { return m_earliest; }
    QDate latestDate() const { return m_latest; }
    const QString& reportSearch() const { return m_reportSearch; }
    const QString& filterSearch() const { return m_filterSearch; }

    // The title or group name through the caller's translation.
    QString translated(const QString& text) const;
    bool matchesSearch(const QString& id) const;
    // The effective report id after the detail and grouping rules.
    QString report() const;
    QStringList filterKeysInForce() const;
    ReportExportChoice choice(const QString& format) const;
    // The receivables or payables summary without detail: current balances, no period.
    bool balancesView() const;
    bool hasDetailForm() const;

    bool isChosen(const QString& filterKey, const QString& id) const;
    int chosenCount() const;
    // Ticks or unticks the id; a tick beyond the limit is refused (false).
    bool setChosen(const QString& filterKey, const QString& id, bool chosen);

    // Returns false when the report was already selected.
    bool selectReport(const QString& id);
    void setDetail(bool on);
    void setGrouping(std::optional<QString> filterKey);
    void setReportSearch(const QString& text);
    void setFilterSearch(const QString& text);
    void setReportYear(int year);
    void setStart(QDate date);
    void setEnd(QDate date);

private:
    Inputs m_inputs;
    QStringList m_offered;
    QString m_selected;
    bool m_detail = false;
    std::optional<QString> m_grouping;
    QList<std::pair<QString, QStringList>> m_chosen;
    QString m_reportSearch;
    QString m_filterSearch;
    ReportPeriod m_period;
    QDate m_earliest;
    QDate m_latest;
    int m_reportYear = 0;

    void clearChosen();
};

}  // namespace tessaly
