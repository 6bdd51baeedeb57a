#include "pages/selling/pos_product_model.h"

#include <QSet>

#include <algorithm>

namespace tessaly {

PosProductModel::PosProductModel(QObject* parent) : QAbstractListModel(parent) {}

void PosProductModel::setProducts(const QList<Product>& products)
{
    m_products = products;
    QList<ListEntry> entries;
    entries.reserve(products.size());
    QSet<QString> categories;
    for (const Product& product : products) {
        entries.append(
            listEntry(product.id, product.name, {product.name, product.id, product.barcode, product.category}));
        if (!product.category.isEmpty())
            categories.insert(product.category);
    }
    m_index = ListIndex(std::move(entries));
    m_categories = QStringList(categories.cbegin(), categories.cend());
    std::sort(m_categories.begin(), m_categories.end());
    refilter();
}

void PosProductModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

void PosProductModel::setSortCode(const QString& sortCode)
{
    if (sortCode == m_sortCode)
        return;
    m_sortCode = sortCode;
    refilter();
}

void PosProductModel::setCategory(const QString& category)
{
    if (category == m_category)
        return;
    m_category = category;
    refilter();
}

void PosProductModel::refilter()
{
    beginResetModel();
    m_visible = m_index.visible(m_query, m_sortCode);
    if (!m_category.isEmpty()) {
        m_visible.removeIf([this](qsizetype position) { return m_products.at(position).category != m_category; });
    }
    endResetModel();
}

int PosProductModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant PosProductModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Product& product = productAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return product.name;
        case Qt::ToolTipRole:
            return product.name;
        case ProductRole:
            return QVariant::fromValue(product.id);
        default:
            return {};
    }
}

Qt::ItemFlags PosProductModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    if (productAt(index.row()).stock <= 0)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tessaly

#include "moc_pos_product_model.cpp"
