#pragma once

#include "domain/master_data.h"
#include "domain/purchase.h"

#include <QList>
#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tessaly {

class ListSearchField;
class PageHeader;
class PurchaseCardDelegate;
class PurchaseListModel;
class ShellActions;
class Workspace;

// The purchases page: the active branch's purchases with what is still owed, searchable as the user types, the
// purchase dialog for a direct purchase or an order, each purchase's details and return, and the purchase-order
// tools by the user's rights. The cards are one item view, wide or compact below 600 pixels.
class PurchasesPage final : public QWidget {
    Q_OBJECT

public:
    PurchasesPage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);

    PurchaseListModel* model() const { return m_model; }
    QListView* view() const { return m_view; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    PageHeader* m_header;
    ListSearchField* m_search;
    QPushButton* m_createOrder;
    QPushButton* m_recommendations;
    QPushButton* m_orderDesk;
    QPushButton* m_localDrafts;
    QToolButton* m_settings;
    QStackedWidget* m_rows;
    QListView* m_view;
    QLabel* m_empty;
    PurchaseCardDelegate* m_delegate;
    PurchaseListModel* m_model;
    // The lists the model was last given, to see when a load replaced them.
    QList<Purchase> m_purchases;
    QList<Supplier> m_suppliers;
    bool m_filled = false;

    void refresh();
    void retranslate();
    void showRowsOrEmpty();
    void openDetails(int row);
    void openReturn(int row);
};

}  // namespace tessaly
