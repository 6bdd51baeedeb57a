#pragma once

#include "domain/master_data.h"
#include "ui/lists/list_sort.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStringList>

namespace tessaly {

// What the till makes of its products once per reload: their search entries, with the order of the sort code
// already sorted, their distinct non-empty categories in ascending text order and their non-empty barcodes. Pure,
// so that a long list is made on the pool.
struct PosProductIndex {
    QList<Product> products;
    ListIndex search;
    QStringList categories;
    QSet<QString> barcodes;
};
PosProductIndex buildPosProductIndex(QList<Product> products, const QString& sortCode);

// The products of the till as its grid or list shows them: those the search text accepts (name, id, barcode,
// category) and, with a category chosen, of exactly that category, in the order of the sort code. Each reload
// makes the search entries once; a keystroke then only filters. Products without stock are disabled.
class PosProductModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { ProductRole = Qt::UserRole + 1 };

    explicit PosProductModel(QObject* parent = nullptr);

    void setProducts(const QList<Product>& products);
    void setIndex(PosProductIndex index);
    void setQuery(const QString& query);
    void setSortCode(const QString& sortCode);
    // Empty for every category.
    void setCategory(const QString& category);

    qsizetype totalCount() const { return m_index.products.size(); }
    // The products the model was made of, as they were handed in.
    const QList<Product>& products() const { return m_index.products; }
    // The distinct non-empty categories, in ascending text order.
    const QStringList& categories() const { return m_index.categories; }
    bool hasBarcode(const QString& barcode) const { return m_index.barcodes.contains(barcode); }
    const Product& productAt(int row) const { return m_index.products.at(m_visible.at(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    PosProductIndex m_index;
    QString m_query;
    QString m_sortCode = kDefaultSortCode;
    QString m_category;
    QList<qsizetype> m_visible;

    void refilter();
};

}  // namespace tessaly
