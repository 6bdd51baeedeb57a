/*
 * Lists the exportable reports and how they relate, and keeps the export dialog's choices in
 * ReportExportState. report_catalogue holds the fixed ids and titles, the groups, the
 * summary-to-detail pairs, the groupings of the two groupable summaries and the filters each
 * detail report accepts. The state starts from its inputs by picking the offered and the selected
 * report. report() then turns the selected id, the detail switch and the grouping into the id
 * actually exported. choice() adds the filters in force and the period. Changing report or
 * grouping, and switching detail without a grouping, clears the chosen filter ids.
 */
#include "pages/reports/report_export_catalogue.h"

#include <algorithm>

namespace tessaly {

namespace report_catalogue {

namespace {

struct CatalogueEntry {
    const char* id;
    const char* title;
};

// This order is the order of reportIds() and so of the reports offered to non-cashiers.
// reportTitle takes the first entry whose id matches.
const CatalogueEntry kReportCatalogue[] = {
    {"sales", "Rincian Penjualan"},
    {"sales-summary", "Penjualan"},
    {"sales-returns", "Retur Penjualan"},
    {"purchases", "Rincian Pembelian"},
    {"purchases-summary", "Pembelian"},
    {"purchase-returns", "Retur Pembelian"},
    {"receivables", "Rincian Piutang"},
    {"receivables-by-customer", "Piutang"},
    {"payables", "Rincian Utang"},
    {"payables-by-supplier", "Utang"},
    {"receivable-payments", "Pelunasan Piutang"},
    {"payable-payments", "Pelunasan Utang"},
    {"cash", "Kas"},
    {"cash-drawer", "Mutasi Kas Tunai"},
    {"ledger", "Buku Besar"},
    {"profit-loss", "Laba Rugi"},
    {"cash-flow", "Arus Kas · Kas & Bank"},
    {"expenses", "Rincian Biaya"},
    {"expenses-summary", "Biaya"},
    {"closing-daily", "Tutup Harian"},
    {"closing-monthly", "Tutup Bulanan"},
    {"closing-yearly", "Rekap Tutup Tahun"},
};

// Summary id → detail id.
const QList<std::pair<QString, QString>>& detailForms()
{
    // Five pairs. detailFormOf reads them from summary to detail, and summaryOf from detail to
    // summary.
    static const QList<std::pair<QString, QString>> forms{
        {QStringLiteral("sales-summary"), QStringLiteral("sales")},
        {QStringLiteral("purchases-summary"), QStringLiteral("purchases")},
        {QStringLiteral("expenses-summary"), QStringLiteral("expenses")},
        {QStringLiteral("receivables-by-customer"), QStringLiteral("receivables")},
        {QStringLiteral("payables-by-supplier"), QStringLiteral("payables")}};
    return forms;
}

}  // namespace

const QStringList& reportIds()
{
    // Built from the table above on the first call and reused afterwards.
    static const QStringList ids = [] {
        QStringList all;
        for (const CatalogueEntry& entry : kReportCatalogue)
            all.append(QString::fromLatin1(entry.id));
        return all;
    }();
    return ids;
}

QString reportTitle(const QString& id)
{
    for (const CatalogueEntry& entry : kReportCatalogue) {
        if (id == QLatin1String(entry.id))
            return QString::fromUtf8(entry.title);
    }
    // An unknown id serves as its own title.
    return id;
}

const QList<ReportGroup>& reportGroups()
{
    static const QList<ReportGroup> groups{
        {QStringLiteral("Penjualan & pembelian"),
         {QStringLiteral("sales-summary"), QStringLiteral("sales"), QStringLiteral("sales-returns"),
          QStringLiteral("purchases-summary"), QStringLiteral("purchases"), QStringLiteral("purchase-returns")}},
        {QStringLiteral("Piutang & utang"),
         {QStringLiteral("receivables-by-customer"), QStringLiteral("receivables"),
          QStringLiteral("receivable-payments"), QStringLiteral("payables-by-supplier"), QStringLiteral("payables"),
          QStringLiteral("payable-payments")}},
        {QStringLiteral("Kas & akuntansi"),
         {QStringLiteral("cash"), QStringLiteral("cash-drawer"), QStringLiteral("cash-flow"), QStringLiteral("ledger"),
          QStringLiteral("profit-loss"), QStringLiteral("expenses-summary"), QStringLiteral("expenses")}},
        {QStringLiteral("Tutup buku"),
         {QStringLiteral("closing-daily"), QStringLiteral("closing-monthly"), QStringLiteral("closing-yearly")}},
    };
    return groups;
}

std::optional<QString> detailFormOf(const QString& id)
{
    for (const auto& [summary, detail] : detailForms()) {
        if (summary == id)
            return detail;
    }
    return std::nullopt;
}

std::optional<QString> summaryOf(const QString& detailId)
{
    for (const auto& [summary, detail] : detailForms()) {
        if (detail == detailId)
            return summary;
    }
    return std::nullopt;
}

QList<std::pair<QString, QString>> groupingsOf(const QString& id)
{
    // Only these two summaries can be grouped. Each pair is a filter key and the base id of the
    // grouped report, which report() returns as is or with "-summary" appended.
    if (id == QLatin1String("sales-summary"))
        return {{QStringLiteral("customerIds"), QStringLiteral("sales-by-customer")},
                {QStringLiteral("productIds"), QStringLiteral("sales-by-product")}};
    if (id == QLatin1String("purchases-summary"))
        return {{QStringLiteral("supplierIds"), QStringLiteral("purchases-by-supplier")},
                {QStringLiteral("productIds"), QStringLiteral("purchases-by-product")}};
    return {};
}

// The filters a detail export accepts, keyed by the id report() yields, such as "sales".
QStringList detailFiltersOf(const QString& id)
{
    if (id == QLatin1String("sales"))
        return {QStringLiteral("productIds"), QStringLiteral("customerIds")};
    if (id == QLatin1String("expenses"))
        return {QStringLiteral("expenseCategoryIds")};
    if (id == QLatin1String("receivables"))
        return {QStringLiteral("customerIds")};
    if (id == QLatin1String("payables"))
        return {QStringLiteral("supplierIds")};
    return {};
}

QString filterLabel(const QString& filterKey)
{
    if (filterKey == QLatin1String("productIds"))
        return QStringLiteral("Produk");
    if (filterKey == QLatin1String("customerIds"))
        return QStringLiteral("Pelanggan");
    if (filterKey == QLatin1String("supplierIds"))
        return QStringLiteral("Pemasok");
    if (filterKey == QLatin1String("expenseCategoryIds"))
        return QStringLiteral("Pos biaya");
    // Unknown keys are shown as they are.
    return filterKey;
}

const QStringList& filterKeys()
{
    static const QStringList keys{QStringLiteral("productIds"), QStringLiteral("customerIds"),
                                  QStringLiteral("supplierIds"), QStringLiteral("expenseCategoryIds")};
    return keys;
}

}  // namespace report_catalogue

using namespace report_catalogue;

ReportExportState::ReportExportState(Inputs inputs) : m_inputs(std::move(inputs))
{
    // Cashiers get only the detailed sales and the daily close. Everyone else gets each id that is
    // not the detail form of a summary, so "sales", "purchases", "expenses", "receivables" and
    // "payables" are reached through the detail switch.
    if (m_inputs.cashier) {
        m_offered = {QStringLiteral("sales"), QStringLiteral("closing-daily")};
    } else {
        for (const QString& id : reportIds()) {
            if (!summaryOf(id))
                m_offered.append(id);
        }
    }
    // The initial report is used if offered. Otherwise its summary is used if offered, so a
    // non-cashier asking for "receivables" gets "receivables-by-customer". Otherwise the first
    // offered report is used: "sales" for cashiers, "sales-summary" for others.
    const std::optional<QString>& initial = m_inputs.initialReport;
    const std::optional<QString> summary = initial ? summaryOf(*initial) : std::nullopt;
    if (initial && m_offered.contains(*initial))
        m_selected = *initial;
    else if (summary && m_offered.contains(*summary))
        m_selected = *summary;
    else
        m_selected = m_offered.first();
    // Detail starts on for "sales" or when the request was replaced by its summary. A request for
    // "sales-summary" itself has no summary, so detail starts off.
    m_detail = m_selected == QLatin1String("sales") || (summary && m_selected == *summary);

    m_period = {m_inputs.start, m_inputs.end};
    const QDate firstOf2020(2020, 1, 1);
    // The earliest pickable date is firstOf2020, or the start when that is earlier. The latest is
    // today, or the end when that is later.
    m_earliest = m_inputs.start < firstOf2020 ? m_inputs.start : firstOf2020;
    m_latest = m_inputs.end > m_inputs.today ? m_inputs.end : m_inputs.today;
    // The yearly close defaults to the year of the start date.
    m_reportYear = m_inputs.start.year();
}

QString ReportExportState::translated(const QString& text) const
{
    // Without a translate function the catalogue text is used as is.
    return m_inputs.translate ? m_inputs.translate(text) : text;
}

bool ReportExportState::matchesSearch(const QString& id) const
{
    // The lower-cased translated title is searched; m_reportSearch arrives already trimmed and
    // lower-cased from setReportSearch.
    return m_offered.contains(id) &&
           (m_reportSearch.isEmpty() || translated(reportTitle(id)).toLower().contains(m_reportSearch));
}

QString ReportExportState::report() const
{
    // With a grouping, "sales-summary" grouped by "productIds" exports "sales-by-product" with
    // detail on and "sales-by-product-summary" with detail off.
    if (m_grouping) {
        for (const auto& [key, grouped] : groupingsOf(m_selected)) {
            if (key == *m_grouping)
                return m_detail ? grouped : grouped + QStringLiteral("-summary");
        }
    }
    // Without a grouping, detail maps a summary to its detail id; a report without a detail form
    // stays itself.
    if (m_detail) {
        if (const std::optional<QString> detailId = detailFormOf(m_selected))
            return *detailId;
    }
    return m_selected;
}

QStringList ReportExportState::filterKeysInForce() const
{
    // For the two groupable summaries only the grouping key is in force, with or without detail,
    // and there is none without a grouping. For others with detail on, the exported id's filters
    // apply; a cashier's "sales" takes products and customers.
    if (!groupingsOf(m_selected).isEmpty())
        return m_grouping ? QStringList{*m_grouping} : QStringList{};
    if (m_detail)
        return detailFiltersOf(report());
    return {};
}

ReportExportChoice ReportExportState::choice(const QString& format) const
{
    ReportExportChoice result{report(), format, {}, m_period};
    // Only keys in force that have at least one chosen id become filters, in the order
    // filterKeysInForce gives.
    for (const QString& key : filterKeysInForce()) {
        for (const auto& [chosenKey, ids] : m_chosen) {
            if (chosenKey == key && !ids.isEmpty())
                result.filters.append({key, ids});
        }
    }
    // The yearly close replaces the period with the whole of m_reportYear, from its first to its
    // last day.
    if (m_selected == QLatin1String("closing-yearly"))
        result.range = {QDate(m_reportYear, 1, 1), QDate(m_reportYear, 12, 31)};
    return result;
}

bool ReportExportState::balancesView() const
{
    // The per-party receivables or payables summaries, with detail off.
    return !m_detail && (m_selected == QLatin1String("receivables-by-customer") ||
                         m_selected == QLatin1String("payables-by-supplier"));
}

bool ReportExportState::hasDetailForm() const
{
    return detailFormOf(m_selected).has_value();
}

bool ReportExportState::isChosen(const QString& filterKey, const QString& id) const
{
    for (const auto& [key, ids] : m_chosen) {
        if (key == filterKey)
            return ids.contains(id);
    }
    return false;
}

int ReportExportState::chosenCount() const
{
    int count = 0;
    for (const auto& entry : m_chosen)
        count += int(entry.second.size());
    return count;
}

bool ReportExportState::setChosen(const QString& filterKey, const QString& id, bool chosen)
{
    // m_chosen holds at most one entry per key, because an entry is appended only when none is
    // found.
    auto entry = std::find_if(m_chosen.begin(), m_chosen.end(),
                              [&filterKey](const auto& candidate) { return candidate.first == filterKey; });
    // Unchoosing always succeeds, even for an id that was not chosen. A key left with no ids stays
    // in the list and adds nothing to chosenCount.
    if (!chosen) {
        if (entry != m_chosen.end())
            entry->second.removeAll(id);
        return true;
    }
    // Choosing an id again succeeds without change. The cap counts ids across all keys, so once
    // kMaxChosenIds are chosen any new id is refused with false.
    if (isChosen(filterKey, id))
        return true;
    if (chosenCount() >= kMaxChosenIds)
        return false;
    if (entry == m_chosen.end()) {
        m_chosen.append({filterKey, {}});
        // The iterator from find_if was end(), so it is pointed at the entry just appended.
        entry = std::prev(m_chosen.end());
    }
    entry->second.append(id);
    return true;
}

bool ReportExportState::selectReport(const QString& id)
{
    // Reselecting the current report returns false and keeps the grouping and the chosen ids.
    if (id == m_selected)
        return false;
    // "sales" always turns detail on. Otherwise detail stays on only when it was on and the new
    // report has a detail form: on for "sales-summary", then picking "cash", turns it off.
    m_detail = id == QLatin1String("sales") || (m_detail && detailFormOf(id).has_value());
    m_selected = id;
    m_grouping.reset();
    clearChosen();
    return true;
}

void ReportExportState::setDetail(bool on)
{
    m_detail = on;
    // Under a grouping the chosen ids belong to the grouping key, which stays in force whatever
    // the detail switch says, so they are kept.
    if (!m_grouping)
        clearChosen();
}

void ReportExportState::setGrouping(std::optional<QString> filterKey)
{
    m_grouping = std::move(filterKey);
    // Any grouping change, clearing it included, drops the chosen ids and the filter search.
    clearChosen();
}

void ReportExportState::setReportSearch(const QString& text)
{
    m_reportSearch = text.trimmed().toLower();
}

void ReportExportState::setFilterSearch(const QString& text)
{
    m_filterSearch = text.trimmed().toLower();
}

void ReportExportState::setReportYear(int year)
{
    m_reportYear = year;
}

void ReportExportState::setStart(QDate date)
{
    m_period.start = date;
    // A start after the end pulls the end forward to the same day.
    if (date > m_period.end)
        m_period.end = date;
}

void ReportExportState::setEnd(QDate date)
{
    m_period.end = date;
}

void ReportExportState::clearChosen()
{
    // The filter search is cleared with the choices, so a new filter list starts unfiltered.
    m_chosen.clear();
    m_filterSearch.clear();
}

}  // namespace tessaly
