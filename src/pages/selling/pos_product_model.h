#pragma once

#include "domain/master_data.h"
#include "ui/lists/list_sort.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

namespace tessaly {

// The products of the till as its grid or list shows them: those the search text accepts (name, id, barcode,
// category) and, with a category chosen, of exactly that category, in the order of the sort code. Each reload
// makes the search entries once; a keystroke then only filters. Products without stock are disabled.
class PosProductModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { ProductRole = Qt::UserRole + 1 };

    explicit PosProductModel(QObject* parent = nullptr);

    void setProducts(const QList<Product>& products);
    void setQuery(const QString& query);
    void setSortCode(const QString& sortCode);
    // Empty for every category.
    void setCategory(const QString& category);

    qsizetype totalCount() const { return m_products.size(); }
    // The distinct non-empty categories, in ascending text order.
    const QStringList& categories() const { return m_categories; }
    const Product& productAt(int row) const { return m_products.at(m_visible.at(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Product> m_products;
    ListIndex m_index;
    QStringList m_categories;
    QString m_query;
    QString m_sortCode = kDefaultSortCode;
    QString m_category;
    QList<qsizetype> m_visible;

    void refilter();
};

}  // namespace tessaly
