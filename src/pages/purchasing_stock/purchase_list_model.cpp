/*
 * Keeps the purchases alongside their supplier names and search texts in lists indexed alike.
 * m_visible holds the indexes the current query shows. setPurchases rebuilds everything, and
 * setQuery only runs refilter again; both do it inside a model reset. Row accessors map a view row
 * through m_visible to the stored purchase.
 */
#include "pages/purchasing_stock/purchase_list_model.h"

#include "core/timestamp.h"
#include "ui/lists/list_search.h"

#include <QHash>

namespace tessaly {

PurchaseListModel::PurchaseListModel(QObject* parent) : QAbstractListModel(parent) {}

void PurchaseListModel::setPurchases(const QList<Purchase>& purchases, const QList<Supplier>& suppliers)
{
    // insert replaces an existing key's value, so walking backwards leaves the first supplier's
    // name.
    QHash<QString, QString> names;
    names.reserve(suppliers.size());
    // The first supplier of an id names it.
    for (auto supplier = suppliers.crbegin(); supplier != suppliers.crend(); ++supplier)
        names.insert(supplier->id, supplier->name);
    beginResetModel();
    m_purchases = purchases;
    m_supplierNames.clear();
    m_searchTexts.clear();
    m_supplierNames.reserve(purchases.size());
    m_searchTexts.reserve(purchases.size());
    m_outstanding = 0;
    for (const Purchase& purchase : purchases) {
        // A supplier id with no listed supplier falls back to the id itself.
        const QString name = names.value(purchase.supplierId, purchase.supplierId);
        m_supplierNames.append(name);
        m_searchTexts.append(searchTextOf({purchase.id, purchase.status, purchase.branchId, purchase.note, name}));
        // Stored amounts are rupiah amounts, so the sum cannot overflow.
        m_outstanding += purchase.total - purchase.paid;
    }
    m_visible.clear();
    refilter();
    endResetModel();
}

void PurchaseListModel::setQuery(const QString& query)
{
    // An unchanged query skips the model reset altogether.
    if (query == m_query)
        return;
    beginResetModel();
    m_query = query;
    refilter();
    endResetModel();
}

void PurchaseListModel::refilter()
{
    m_visible.clear();
    const QStringList terms = searchTerms(m_query);
    // Room for all is reserved only without terms, when every purchase shows; with terms the list
    // grows per match.
    m_visible.reserve(terms.isEmpty() ? m_searchTexts.size() : 0);
    for (qsizetype i = 0; i < m_searchTexts.size(); ++i) {
        if (terms.isEmpty() || containsAllTerms(m_searchTexts.at(i), terms))
            m_visible.append(i);
    }
}

const Purchase& PurchaseListModel::purchaseAt(int row) const
{
    // row is a view row: with m_visible {2, 5}, row 1 is purchase 5.
    return m_purchases.at(m_visible.at(row));
}

QString PurchaseListModel::supplierNameAt(int row) const
{
    return m_supplierNames.at(m_visible.at(row));
}

int PurchaseListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant PurchaseListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return purchaseAt(index.row()).id;
    return {};
}

QString purchaseDateText(const Purchase& purchase)
{
    if (!purchase.date)
        return {};
    // The first 16 characters of the local ISO text, with its "T" made a space.
    return toIsoLocal(*purchase.date).left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
}

}  // namespace tessaly

#include "moc_purchase_list_model.cpp"
