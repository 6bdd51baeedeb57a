#pragma once

#include "core/json.h"
#include "domain/master_data.h"
#include "pages/commercial/commercial_cards.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessaly {

class FinanceEmpty;
class FinanceHeading;
class FinanceProductPhotos;
class FinanceRowList;
class FinancialManagementPage;

// The tab "Kontrol": the owner dashboard of the period, the buttons of the daily and monthly closing, the report
// receipt and the report export, the net sales per payment method, the best and slow sellers with their pictures,
// the operational alerts (an overdue receivable opens its dialog and from there the receivables tab) and the
// latest closings with open, sync and print. Every change of the page's state shows at once.
class ControlTab final : public QWidget {
    Q_OBJECT

public:
    explicit ControlTab(FinancialManagementPage& page, QWidget* parent = nullptr);

    FinanceProductPhotos* photos() const { return m_photos; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Section {
        QLabel* title = nullptr;
        FinanceRowList* rows = nullptr;
        FinanceEmpty* empty = nullptr;
    };

    FinancialManagementPage& m_page;
    FinanceProductPhotos* m_photos;
    FinanceHeading* m_heading;
    QWidget* m_metrics;
    QPushButton* m_period;
    QPushButton* m_daily;
    QPushButton* m_monthly;
    QPushButton* m_reportReceipt;
    QPushButton* m_export;
    QLabel* m_paymentNote;
    Section m_payments;
    Section m_bestSellers;
    Section m_slowSellers;
    Section m_alerts;
    Section m_closings;
    // The page's products as last seen, with the first of them by id and by name (made at the first look-up).
    QList<Product> m_products;
    QHash<QString, qsizetype> m_productById;
    QHash<QString, qsizetype> m_productByName;

    Section addSection(QVBoxLayout* column, const QString& name, CommercialCardSource cardOf, QWidget* note = nullptr);
    void refresh();
    void followProducts();
    void indexProducts();
    void showSection(Section& section, const QString& title, QList<Json> rows, const QString& empty);
    QImage productPicture(const Json& row);
    void openOverdueReceivable(const Json& alert);
    void runClosingButton(const Json& closing, const QString& button);
};

}  // namespace tessaly
