#pragma once

#include "domain/master_data.h"

#include <QList>

#include <memory>

namespace tessaly {

// One line of the cart: the product as it was handed in at the line's last change, and its quantity.
struct CartItem {
    Product product;
    double quantity = 0;

    // The line amount: price × quantity rounded to whole rupiah, halves away from zero.
    qint64 subtotal() const;
};

// The sum of the lines' rounded amounts. Once a line's amount or the running sum lies beyond a rupiah amount the
// result is kRupiahAmountLimit + 1 with that sign, which no sale accepts, so no sum of lines can overflow.
qint64 linesTotal(const QList<CartItem>& lines);

// Lines are never changed in place and have no equality of their own: two lines are the same only when they are
// the same object, so comparing two lists taken from Cart::items tells whether the cart changed in between.
using CartLine = std::shared_ptr<const CartItem>;

// The till's cart: at most one line per product id, in the order the products first entered it. It checks
// nothing; the POS page decides what may be added.
class Cart {
public:
    // One more unit of the product; a new line of 1 when it is not in the cart yet.
    void add(const Product& product);
    // One unit less; a line of 1 or less is removed, a product not in the cart is ignored.
    void decrease(const Product& product);
    // Zero or less removes the line; any other quantity is stored exactly, the line keeping its place.
    void setQuantity(const Product& product, double quantity);
    void clear();

    // A snapshot of the lines in cart order; later changes of the cart do not show in it.
    QList<CartLine> items() const { return m_lines; }
    // The sum of the lines' rounded amounts, bounded as linesTotal bounds it.
    qint64 total() const;
    double totalItems() const;
    bool isEmpty() const { return m_lines.isEmpty(); }

private:
    qsizetype indexOf(const QString& productId) const;
    // Puts a new line at the index of the product's line, or last when the index is negative.
    void store(qsizetype index, const Product& product, double quantity);

    QList<CartLine> m_lines;
};

}  // namespace tessaly
