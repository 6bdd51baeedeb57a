#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessaly {

class FinanceHeading;
class FinanceRowList;
class FinancialManagementPage;

// The tab "Ringkasan": the branch's financial position at the period's end, the cash difference warning, the
// profit and loss of the period with its return reconciliation, and the daily cash flow of the registers. It only
// shows what the page loaded; every change of the page's state shows at once.
class OverviewTab final : public QWidget {
    Q_OBJECT

public:
    explicit OverviewTab(FinancialManagementPage& page, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    FinancialManagementPage& m_page;
    FinanceHeading* m_heading;
    QPushButton* m_period;
    QWidget* m_position;
    QLabel* m_positionNote;
    QLabel* m_cashDifference;
    QLabel* m_profitLossTitle;
    QWidget* m_profitLoss;
    QWidget* m_reconciliation;
    QLabel* m_reconciliationLines;
    QLabel* m_reconciliationNote;
    QLabel* m_dailyTitle;
    QLabel* m_offlineNote;
    FinanceRowList* m_daily;

    void refresh();
};

}  // namespace tessaly
