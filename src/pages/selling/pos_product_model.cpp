/*
 * Turns the product list into a PosProductIndex once, then serves filtered views of it to the
 * till's view. buildPosProductIndex stands alone, so it can run away from the model; setIndex
 * swaps its result in. Each setter that changes a value calls refilter. refilter resets the model
 * with the positions the search index accepts for the query and sort code, then drops those
 * outside the chosen category. Rows reach products through m_visible, which holds positions in
 * m_index.products.
 */
#include "pages/selling/pos_product_model.h"

#include "core/async.h"

#include <utility>

namespace tessaly {

PosProductIndex buildPosProductIndex(QList<Product> products, const QString& sortCode)
{
    PosProductIndex index;
    QList<ListEntry> entries;
    entries.reserve(products.size());
    QSet<QString> categories;
    // Entries are appended in product order before the list is moved into the index. Positions
    // returned by the search index therefore match positions in index.products.
    for (const Product& product : std::as_const(products)) {
        entries.append(
            listEntry(product.id, product.name, {product.name, product.id, product.barcode, product.category}));
        if (!product.category.isEmpty())
            categories.insert(product.category);
        if (!product.barcode.isEmpty())
            index.barcodes.insert(product.barcode);
    }
    index.products = std::move(products);
    index.search = presortedListIndex(std::move(entries), sortCode);
    index.categories = sortedTexts(categories);
    return index;
}

PosProductModel::PosProductModel(QObject* parent) : QAbstractListModel(parent) {}

void PosProductModel::setProducts(const QList<Product>& products)
{
    // Builds the index on the calling thread with the model's current sort code.
    setIndex(buildPosProductIndex(products, m_sortCode));
}

void PosProductModel::setIndex(PosProductIndex index)
{
    // The replaced index is a long list of small objects: freeing it would pause the window.
    releaseOffThread(std::exchange(m_index, std::move(index)));
    refilter();
}

void PosProductModel::setQuery(const QString& query)
{
    // Each setter returns early on an unchanged value, which spares a model reset.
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
    // A full reset rather than row moves, since the visible set can change in any way.
    beginResetModel();
    m_visible = m_index.search.visible(m_query, m_sortCode);
    // An empty category keeps every product the search accepted.
    if (!m_category.isEmpty()) {
        m_visible.removeIf([this](qsizetype position) { return m_index.products.at(position).category != m_category; });
    }
    endResetModel();
}

int PosProductModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: no index has children.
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
    // A product without stock stays listed, but it is neither enabled nor selectable.
    if (productAt(index.row()).stock <= 0)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tessaly

#include "moc_pos_product_model.cpp"
