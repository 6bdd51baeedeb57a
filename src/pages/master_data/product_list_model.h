#pragma once

#include "pages/master_data/product_list_rules.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tessaly {

// The products of the products page as the table, the compact cards and the tiles all show them: one row per
// visible product (search, category and stock filter, in the order of the sort code), one column per column of
// the table. A keystroke only filters the index made at the reload. Column 0 holds the selection box.
class ProductListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        // True when the product is low on stock.
        LowStockRole,
    };

    explicit ProductListModel(QObject* parent = nullptr);

    void setIndex(ProductIndex index);
    void setQuery(const QString& query);
    void setSortCode(const QString& sortCode);
    void setCategory(const QString& category);
    void setStockFilter(const QString& filter);
    void setSelection(const QSet<QString>& selection);

    const ProductIndex& productIndex() const { return m_index; }
    QString query() const { return m_query; }
    QString sortCode() const { return m_sortCode; }
    QString category() const { return m_category; }
    QString stockFilter() const { return m_stockFilter; }
    const QSet<QString>& selection() const { return m_selection; }
    // The ids of the rows shown, in their order.
    const QStringList& visibleIds() const { return m_visibleIds; }
    const Product& productAt(int row) const { return m_index.products.at(m_visible.at(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // A row's box was ticked or cleared.
    void selectionToggled(const QString& productId, bool selected);

private:
    ProductIndex m_index;
    QString m_query;
    QString m_sortCode = kDefaultSortCode;
    QString m_category;
    QString m_stockFilter;
    QSet<QString> m_selection;
    QList<qsizetype> m_visible;
    QStringList m_visibleIds;

    void refilter();
    QVariant displayText(const Product& product, int column) const;
};

}  // namespace tessaly
