/*
 * Keeps the cart as a list of shared, immutable lines and computes bounded totals. add, decrease
 * and setQuantity find a line by product id and go through store, which always puts in a new line
 * object. That keeps any list taken earlier from items() unchanged. boundedTotal serves both
 * linesTotal and Cart::total, with an accessor for each of the two line kinds.
 */
#include "domain/cart.h"

#include "domain/line_amount.h"
#include "domain/rupiah_amount.h"

#include <cmath>

namespace tessaly {

namespace {

template <typename Lines, typename ItemOf>
qint64 boundedTotal(const Lines& lines, ItemOf itemOf)
{
    // One past the limit, returned with the overflowing sign as the out-of-range result.
    constexpr double beyond = double(kRupiahAmountLimit + 1);
    double sum = 0;
    for (const auto& line : lines) {
        const CartItem& item = itemOf(line);
        // The unrounded amount is tested first, so a huge line returns the out-of-range value
        // before lineAmount ever rounds it.
        const double amount = item.quantity * double(item.product.price);
        if (!isRupiahAmount(amount))
            return std::signbit(amount) ? qint64(-beyond) : qint64(beyond);
        // Whole numbers within twice the limit: the real sum is exact.
        sum += double(lineAmount(item.quantity, item.product.price));
        // Tested after every line, so the running sum never grows past twice the limit.
        if (!isRupiahAmount(sum))
            return sum < 0 ? qint64(-beyond) : qint64(beyond);
    }
    return qint64(sum);
}

}  // namespace

qint64 linesTotal(const QList<CartItem>& lines)
{
    return boundedTotal(lines, [](const CartItem& item) -> const CartItem& { return item; });
}

qint64 CartItem::subtotal() const
{
    return lineAmount(quantity, product.price);
}

void Cart::add(const Product& product)
{
    const qsizetype index = indexOf(product.id);
    // A new line starts at 0 + 1 = 1, and a line of 2.5 becomes 3.5. The line takes the product as
    // handed in now.
    store(index, product, (index < 0 ? 0 : m_lines[index]->quantity) + 1);
}

void Cart::decrease(const Product& product)
{
    const qsizetype index = indexOf(product.id);
    if (index < 0)
        return;
    const double quantity = m_lines[index]->quantity;
    // A line of 1 or less, including a fraction such as 0.5, is removed instead of falling to zero
    // or below.
    if (quantity <= 1)
        m_lines.removeAt(index);
    else
        store(index, product, quantity - 1);
}

void Cart::setQuantity(const Product& product, double quantity)
{
    const qsizetype index = indexOf(product.id);
    // A positive quantity for a product not yet in the cart appends a new line. A NaN quantity
    // fails the test and removes the line, as zero does.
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
    return boundedTotal(m_lines, [](const CartLine& line) -> const CartItem& { return *line; });
}

double Cart::totalItems() const
{
    double sum = 0;
    // Raw quantities, neither rounded nor bounded.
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
    // A new object on every change, never a change in place, so lines can be compared by identity.
    auto line = std::make_shared<const CartItem>(CartItem{product, quantity});
    if (index < 0)
        m_lines.append(std::move(line));
    else
        m_lines[index] = std::move(line);
}

}  // namespace tessaly
