#pragma once

#include "domain/cart.h"
#include "workspace/workspace_data.h"

#include <QList>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tessaly {

class CartActions;
class Workspace;

// The cart side of the till: the header with the item count and the clear button (and, narrow, the way back to
// the products), the lines with their quantity row, minus and plus and their promotion hint, the total and
// "Lanjut pembayaran".
class CartPane final : public QWidget {
    Q_OBJECT

public:
    CartPane(Workspace& workspace, CartActions& cart, QWidget* parent = nullptr);

    void setNarrow(bool narrow);
    // Redraws what changed in the cart or its promotion rules.
    void refresh();

Q_SIGNALS:
    void backRequested();
    void cancelRequested();
    void quantityRequested(const CartItem& line);
    void checkoutRequested();
    // A button of the pane was used: the search field takes the focus back.
    void interactionDone();

protected:
    void changeEvent(QEvent* event) override;

private:
    Workspace& m_workspace;
    CartActions& m_cart;
    QToolButton* m_back;
    QLabel* m_title;
    QLabel* m_count;
    QToolButton* m_clear;
    QWidget* m_scroll;
    QWidget* m_lines;
    QVBoxLayout* m_lineColumn;
    QWidget* m_emptyState;
    QLabel* m_emptyTitle;
    QLabel* m_emptyMessage;
    QLabel* m_totalLabel;
    QLabel* m_total;
    QPushButton* m_checkout;
    // Shown while a checkout runs.
    QProgressBar* m_checkoutProgress;
    // What the lines were drawn from.
    QList<CartLine> m_shownLines;
    SellingPageState::RulesState m_shownRules = SellingPageState::RulesState::Absent;
    int m_shownGeneration = -1;
    bool m_narrow = false;

    void rebuildLines();
    QWidget* lineWidget(const CartLine& line);
    void retranslate();
};

}  // namespace tessaly
