#pragma once

#include "core/json.h"
#include "pages/commercial/commercial_cards.h"

#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace tessaly {

class FinanceEmpty;
class FinanceHeading;
class FinanceRowList;
class FinancialManagementPage;

// A tax rule: "<name> · <rate>%", its branch, product and price mode, "Aktif" or "Nonaktif".
CommercialCard taxRuleCard(const Json& rule);
// A day of the tax report: "<date> · <n> transaksi", the taxable base, the tax.
CommercialCard taxReportCard(const Json& row);
// The rate of a new tax rule as typed ("11", "2.5", "2,5"): nothing when it is no number or lies outside 0 to 100.
std::optional<double> taxRatePercent(const QString& text);

// The form "Aturan Pajak", then the new rule on the server and a reload.
QCoro::Task<> createTaxRule(QPointer<FinancialManagementPage> page);

// The tab "Pajak": the branch's tax rules and the tax report of the period.
class TaxTab final : public QWidget {
    Q_OBJECT

public:
    explicit TaxTab(FinancialManagementPage& page, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    FinancialManagementPage& m_page;
    QPushButton* m_add;
    FinanceHeading* m_heading;
    FinanceRowList* m_rules;
    FinanceRowList* m_report;
    FinanceEmpty* m_noRules;

    void refresh();
};

}  // namespace tessaly
