/*
 * Filters the customer list against the typed text and serves the matches as list rows. setQuery
 * builds each customer's search text once, then keeps the indexes of up to kLimit matches in list
 * order and resets the model. data maps a row through m_shown back to the customer. setBalances
 * stores the balances and repaints only the balance role of the shown rows, which show the loading
 * line until then.
 */
#include "pages/selling/customer_suggestions.h"

#include "data/documents/receipt_service.h"
#include "ui/lists/list_search.h"

namespace tessaly {

CustomerSuggestions::CustomerSuggestions(QList<Customer> customers, QObject* parent)
    : QAbstractListModel(parent), m_customers(std::move(customers))
{
}

void CustomerSuggestions::setQuery(const QString& text)
{
    // The search texts are built on the first query and stay index-aligned with m_customers. With
    // no customers nothing is built, and every query shows nothing.
    if (m_searchTexts.isEmpty() && !m_customers.isEmpty()) {
        m_searchTexts.reserve(m_customers.size());
        for (const Customer& c : m_customers)
            m_searchTexts.append(searchTextOf({c.id, c.name, c.phone, c.email, c.address}));
    }
    const QStringList terms = searchTerms(text);
    QList<qsizetype> shown;
    // The scan stops at kLimit matches: with 120 matching customers, only the first 50 in list
    // order are kept.
    for (qsizetype i = 0; i < m_customers.size() && shown.size() < kLimit; ++i) {
        if (containsAllTerms(m_searchTexts[i], terms))
            shown.append(i);
    }
    // A full reset rather than row inserts or removals, since the shown set can change anywhere.
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

void CustomerSuggestions::setBalances(const PartyBalances& balances)
{
    m_balances = balances;
    // With no shown rows there is nothing to repaint, and index(-1) would not be a row. With 3
    // rows shown, rows 0 to 2 repaint their balance only.
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {BalanceRole});
}

const Customer& CustomerSuggestions::customerAt(int row) const
{
    // Expects a row of the current shown list; data checks the range before calling.
    return m_customers[m_shown[row]];
}

int CustomerSuggestions::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant CustomerSuggestions::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const Customer& c = customerAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return c.name;
        case DetailRole: {
            QStringList parts;
            // Empty parts are left out, so phone "0811" with no address gives just "0811", with no
            // separator.
            for (const QString& part : {c.phone, c.address}) {
                if (!part.isEmpty())
                    parts << part;
            }
            return parts.join(QStringLiteral(" · "));
        }
        case BalanceRole:
            return balanceLine(c, m_balances);
        default:
            return {};
    }
}

QString CustomerSuggestions::balanceLine(const Customer& customer, const std::optional<PartyBalances>& balances)
{
    if (!balances)
        return QStringLiteral("Saldo piutang: Memuat…");
    // Balances are looked up under "CUSTOMER:" plus the id; a customer missing from them shows
    // money(0).
    return QStringLiteral("Saldo piutang: ") +
           ReceiptService::money(balances->value(QStringLiteral("CUSTOMER:") + customer.id, 0));
}

}  // namespace tessaly

#include "moc_customer_suggestions.cpp"
