#pragma once

#include "core/json.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessaly {

class CommercialCardList;
class FinanceHeading;
class FinancialManagementPage;
struct CommercialCard;

// The one tab of the financial page in cashier mode, "Tutup Buku": the report period with "Pilih tanggal", the
// daily and monthly closing and the archive export, a note that documents stay on the device, and one card per
// closing of the page's list that opens (a click, Enter) or prints (its button, Ctrl+P) the closing. Cards have no
// sync action: a cashier never sends a closing. Object names: cashierClosingTab, cashierPeriod,
// cashierPeriodButton, cashierDailyClosing, cashierMonthlyClosing, cashierExportArchive, cashierClosingList.
class CashierClosingTab final : public QWidget {
    Q_OBJECT

public:
    explicit CashierClosingTab(FinancialManagementPage& page, QWidget* parent = nullptr);

    CommercialCardList* list() const { return m_list; }

protected:
    void changeEvent(QEvent* event) override;

private:
    FinancialManagementPage& m_page;
    FinanceHeading* m_heading;
    QLabel* m_periodCaption;
    QLabel* m_period;
    QPushButton* m_periodButton;
    QPushButton* m_daily;
    QPushButton* m_monthly;
    QPushButton* m_export;
    QLabel* m_deviceTitle;
    QLabel* m_deviceText;
    QLabel* m_archiveHeading;
    CommercialCardList* m_list;

    void refresh();
    void retranslate();
    void openReport(int row);
    void printReport(int row);
};

// The card of a closing in the cashier's archive: its document number (else id, else "-"), the period kind and
// days, the status with the adjustment notice, and the open and print buttons.
CommercialCard cashierClosingCard(const Json& closing);

}  // namespace tessaly
