#include "domain/cart.h"

#include "domain/line_amount.h"

namespace tessaly {

qint64 CartItem::subtotal() const
{
    return lineAmount(quantity, product.price);
}

void Cart::add(const Product& product)
{
    const qsizetype index = indexOf(product.id);
    store(index, product, (index < 0 ? 0 : m_lines[index]->quantity) + 1);
}

void Cart::decrease(const Product& product)
{
    const qsizetype index = indexOf(product.id);
    if (index < 0)
        return;
    const double quantity = m_lines[index]->quantity;
    if (quantity <= 1)
        m_lines.removeAt(index);
    else
        store(index, product, quantity - 1);
}

void Cart::setQuantity(const Product& product, double quantity)
{
    const qsizetype index = indexOf(product.id);
    if (quantity > 0)
        store(index, product, quantity);
    else if (index >= 0)
        m_lines.removeAt(index);
}

void Cart::clear()
{
    m_lines.clear();
}

qint64 Cart::total() const
{
    qint64 sum = 0;
    for (const CartLine& line : m_lines)
        sum += line->subtotal();
    return sum;
}

double Cart::totalItems() const
{
    double sum = 0;
    for (const CartLine& line : m_lines)
        sum += line->quantity;
    return sum;
}

qsizetype Cart::indexOf(const QString& productId) const
{
    for (qsizetype index = 0; index < m_lines.size(); ++index) {
        if (m_lines[index]->product.id == productId)
            return index;
    }
    return -1;
}

void Cart::store(qsizetype index, const Product& product, double quantity)
{
    auto line = std::make_shared<const CartItem>(CartItem{product, quantity});
    if (index < 0)
        m_lines.append(std::move(line));
    else
        m_lines[index] = std::move(line);
}

}  // namespace tessaly
