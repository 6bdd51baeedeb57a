#pragma once

#include "domain/master_data.h"
#include "domain/purchase.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

// The purchases of the purchases page: those whose id, status, branch, note or supplier name match the search, in
// list order. A purchase whose supplier is no longer listed goes by its supplier id. The search texts, supplier
// names and the header's figures are made once per list; a keystroke only compares.
class PurchaseListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit PurchaseListModel(QObject* parent = nullptr);

    // Replaces the purchases and the suppliers that name them.
    void setPurchases(const QList<Purchase>& purchases, const QList<Supplier>& suppliers);
    void setQuery(const QString& query);

    // All purchases of the list, whatever the search shows, and the sum of what is still owed on them.
    qsizetype totalCount() const { return m_purchases.size(); }
    qint64 totalOutstanding() const { return m_outstanding; }

    const Purchase& purchaseAt(int row) const;
    QString supplierNameAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // The display role is the purchase's id.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Purchase> m_purchases;
    QStringList m_supplierNames;
    QStringList m_searchTexts;
    qint64 m_outstanding = 0;
    QString m_query;
    QList<qsizetype> m_visible;

    void refilter();
};

// The purchase's date in local time as "YYYY-MM-DD HH:MM"; empty without a date.
QString purchaseDateText(const Purchase& purchase);

}  // namespace tessaly
