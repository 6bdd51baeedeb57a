/*
 * Shows the financial page's overview: cash position cards, profit and loss cards, a card that
 * reconciles returns booked across periods, and the daily cash flow list. The constructor builds
 * the widgets once into a scrolling column. refresh rewrites every text and value from the page's
 * state and language code. It runs once on construction, again on each stateChanged of the page,
 * and on each language change. No figures are kept between refreshes other than what the widgets
 * show.
 */
#include "pages/financial/overview_tab.h"

#include "domain/json_reading.h"
#include "pages/financial/finance_row_list.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "pages/financial/owner_control_rules.h"
#include "pages/financial/owner_tab_pieces.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The warning colour of a difference between the drawer cash and the ledger cash.
const QColor kCashDifferenceColour{164, 59, 32};

// One profit and loss card: its label, the member of state.profitLoss it shows, and its icon name.
struct OverviewFigure {
    const char* label;
    const char* key;
    const char* icon;
};

// The cards are shown in this order.
const OverviewFigure kProfitLossFigures[] = {
    {"Pendapatan", "revenue", "payments"},
    {"Harga Pokok", "cost_of_goods", "inventory_2"},
    {"Laba Kotor", "gross_profit", "trending_up"},
    {"Biaya Operasional", "operating_expenses", "receipt_long"},
    {"Laba Bersih", "net_profit", "account_balance_wallet"},
};

MetricCardTexts overviewCard(const QString& label, const Json& value, const QString& icon, const QString& languageCode)
{
    // The value is formatted by financeMetricValue for the page's language code.
    return {label, financeMetricValue(value, true, languageCode), icon};
}

}  // namespace

OverviewTab::OverviewTab(FinancialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_period(financePeriodButton(page, QStringLiteral("overviewPeriod"))),
      m_position(financeMetricHolder(QStringLiteral("overviewPosition"))),
      m_positionNote(financeTextLine(QStringLiteral("overviewPositionNote"), "note")),
      m_cashDifference(financeTextLine(QStringLiteral("overviewCashDifference"))),
      m_profitLossTitle(financeSectionTitle(QStringLiteral("overviewProfitLossTitle"))),
      m_profitLoss(financeMetricHolder(QStringLiteral("overviewProfitLoss"))),
      m_reconciliation(new QFrame),
      m_reconciliationLines(financeTextLine(QStringLiteral("overviewReconciliationLines"))),
      m_reconciliationNote(financeTextLine(QStringLiteral("overviewReconciliationNote"), "note")),
      m_dailyTitle(financeSectionTitle(QStringLiteral("overviewDailyTitle"))),
      m_offlineNote(financeTextLine(QStringLiteral("overviewOfflineNote"), "muted")),
      m_daily(new FinanceRowList(QStringLiteral("overviewDaily"), dailyCashCard))
{
    setObjectName(QStringLiteral("overviewTab"));
    // The heading carries the period button, so it is made only after m_period exists.
    m_heading = new FinanceHeading(QString(), QString(), QStringLiteral("insights"), m_period);
    m_cashDifference->setStyleSheet(QStringLiteral("color: %1;").arg(kCashDifferenceColour.name()));
    m_reconciliation->setObjectName(QStringLiteral("overviewReconciliation"));
    theme::setRole(m_reconciliation, "card");
    auto* reconciliation = new QVBoxLayout(m_reconciliation);
    reconciliation->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    auto* reconciliationTitle = new QLabel(QStringLiteral("Rekonsiliasi retur antarperiode"));
    theme::setRole(reconciliationTitle, "title");
    reconciliation->addWidget(reconciliationTitle);
    reconciliation->addWidget(m_reconciliationLines);
    reconciliation->addWidget(m_reconciliationNote);
    m_reconciliationLines->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QVBoxLayout* column = financeScrollColumn(this);
    // This is the tab's top-to-bottom order; the stretch keeps the parts at the top when they are
    // shorter than the view.
    for (QWidget* part : {static_cast<QWidget*>(m_heading), m_position, static_cast<QWidget*>(m_positionNote),
                          static_cast<QWidget*>(m_cashDifference), static_cast<QWidget*>(m_profitLossTitle),
                          m_profitLoss, m_reconciliation, static_cast<QWidget*>(m_dailyTitle),
                          static_cast<QWidget*>(m_offlineNote), static_cast<QWidget*>(m_daily)})
        column->addWidget(part);
    column->addStretch();

    // Connected before the first refresh, so later state changes keep the tab current.
    connect(&m_page, &FinancialManagementPage::stateChanged, this, &OverviewTab::refresh);
    refresh();
}

void OverviewTab::changeEvent(QEvent* event)
{
    // Every text is rebuilt on a language change, then the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void OverviewTab::refresh()
{
    const FinancialPageState& state = m_page.state();
    const QString language = m_page.languageCode();
    // Both cash cards name the period's end day, since they show balances up to it.
    const QString periodEnd = financeDay(state.periodEnd);
    m_heading->setTexts(QStringLiteral("Keuangan & Arus Kas"),
                        m_page.branchLabel() + QStringLiteral(" · Posisi keuangan dan laba rugi."));
    m_period->setText(financePeriodText(m_page));

    const Json& position = state.position;
    const Json& drawerCash = jsonMember(position, "drawer_cash");
    // The drawer cash card prefers "drawer_cash" and falls back to "cash" when that is null.
    showMetricCards(
        m_position,
        {overviewCard(QStringLiteral("Saldo kas tunai s.d. ") + periodEnd,
                      drawerCash.is_null() ? jsonMember(position, "cash") : drawerCash, QStringLiteral("payments"),
                      language),
         overviewCard(QStringLiteral("Kas Buku Besar s.d. ") + periodEnd, jsonMember(position, "ledger_cash"),
                      QStringLiteral("account_balance"), language),
         overviewCard(QStringLiteral("Piutang"), jsonMember(position, "receivables"), QStringLiteral("request_quote"),
                      language),
         overviewCard(QStringLiteral("Utang"), jsonMember(position, "payables"), QStringLiteral("payments"), language),
         overviewCard(QStringLiteral("Nilai Persediaan"), jsonMember(position, "inventory_value"),
                      QStringLiteral("inventory_2"), language)});
    m_positionNote->setText(
        QStringLiteral("Saldo kas tunai dan saldo kas Buku Besar ditampilkan terpisah untuk rekonsiliasi. Piutang, "
                       "utang, dan nilai persediaan menunjukkan posisi saat ini."));
    // The difference is read as its text, so a fraction below one rupiah ("0.4") counts as none.
    const Json& difference = jsonMember(position, "cash_difference");
    // A missing difference counts as 0, which hides the warning.
    const qint64 cashDifference = numValue(Json(jsonText(difference.is_null() ? Json(0) : difference).toStdString()));
    // The text is set even when the line is hidden, so showing it later needs no other step.
    m_cashDifference->setVisible(cashDifference != 0);
    m_cashDifference->setText(QStringLiteral("Selisih saldo kas tunai dan Buku Besar: ") + money(Json(cashDifference)) +
                              QStringLiteral(". Periksa saldo pembukaan, penjualan tunai, dan transaksi kas manual "
                                             "sebelum tutup buku."));

    m_profitLossTitle->setText(m_page.label(QStringLiteral("Laba Rugi")));
    QList<MetricCardTexts> profitLoss;
    for (const OverviewFigure& figure : kProfitLossFigures)
        profitLoss.append(overviewCard(QString::fromUtf8(figure.label), jsonMember(state.profitLoss, figure.key),
                                       QString::fromLatin1(figure.icon), language));
    showMetricCards(m_profitLoss, profitLoss);

    // The card shows only when profitLoss is an object holding "sales_history_net". Its lines are
    // filled regardless, so the two returns members may be missing and are passed to money as
    // jsonMember returns them.
    const bool reconciles = state.profitLoss.is_object() && state.profitLoss.contains("sales_history_net");
    m_reconciliation->setVisible(reconciles);
    m_reconciliationLines->setText(
        QStringLiteral("Omzet bersih menurut tanggal nota (termasuk pajak): ") +
        money(jsonMember(state.profitLoss, "sales_history_net")) +
        QStringLiteral("\nRetur nota periode ini yang dibukukan setelah periode: ") +
        money(jsonMember(state.profitLoss, "returns_after_period_on_period_sales")) +
        QStringLiteral("\nRetur nota periode sebelumnya yang dibukukan dalam periode ini: ") +
        money(jsonMember(state.profitLoss, "returns_from_prior_sales_in_period")));
    m_reconciliationNote->setText(
        QStringLiteral("Pendapatan laba rugi mengikuti tanggal jurnal dan tidak termasuk pajak. Riwayat penjualan "
                       "menampilkan nilai bersih pada tanggal nota; angka keduanya dapat berbeda jika retur terjadi "
                       "pada periode lain."));

    m_dailyTitle->setText(m_page.label(QStringLiteral("Arus Kas Tunai Harian")));
    // Only the boolean true shows the note; a text "true" or a 1 does not.
    m_offlineNote->setVisible(jsonMember(state.cashFlow, "unavailable_offline") == Json(true));
    m_offlineNote->setText(
        QStringLiteral("Riwayat kas tunai harian memerlukan data server. Ringkasan penjualan lokal tidak mencakup "
                       "seluruh setoran, penarikan, dan transfer kas."));
    // The daily list is rebuilt from cashFlow's "daily" member on every refresh.
    m_daily->setRows(financeObjectRows(jsonMember(state.cashFlow, "daily")));
}

}  // namespace tessaly

#include "moc_overview_tab.cpp"
