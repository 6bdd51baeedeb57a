#pragma once

#include "domain/cart.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace tessaly {

class CartActions;
class CartPane;
class PosProductPane;
class ShellActions;
class Workspace;

// Page 0, the till: products beside the cart from 960 pixels on; below that the products over a cart bar, or the
// cart alone while it is open. A barcode is taken as soon as the search text equals a loaded product's barcode,
// and again on Enter; any other text filters the products. The search field has the focus whenever nothing else
// needs it, so the next scan lands there.
class PosPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNarrowBelow = 960;

    PosPage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);

    CartActions& cartActions() const { return *m_cart; }
    bool isNarrow() const { return m_narrow; }

Q_SIGNALS:
    // "Lanjut pembayaran" was pressed with lines in the cart.
    void checkoutRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    CartActions* m_cart;
    PosProductPane* m_products;
    CartPane* m_cartPane;
    QWidget* m_productColumn;
    QPushButton* m_cartBar;
    bool m_narrow = false;

    void refresh();
    void arrange();
    void searchChanged(const QString& text);
    void focusSearch();
    QCoro::Task<> editQuantity(CartItem line);
    QCoro::Task<> cancelCart();
    QCoro::Task<> addFirstProduct();
};

}  // namespace tessaly
