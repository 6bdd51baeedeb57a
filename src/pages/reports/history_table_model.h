#pragma once

#include "pages/reports/history_entry.h"
#include "pages/reports/report_history.h"

#include <QAbstractTableModel>
#include <QList>

#include <memory>

namespace tessaly {

// The rows of one history page as the wide table shows them: 15 columns from the time to the actions (the
// actions column holds no text; the page puts its buttons there).
class HistoryTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Time,
        TransactionId,
        Branch,
        Cashier,
        Payment,
        PaymentDetail,
        ItemNames,
        ItemQuantities,
        Status,
        Discount,
        Total,
        Paid,
        Change,
        Sync,
        Actions,
        ColumnCount
    };

    explicit HistoryTableModel(QObject* parent = nullptr);

    void setRows(QList<HistoryEntry> rows, std::shared_ptr<const ReportLookups> lookups);
    const HistoryEntry& entryAt(int row) const { return m_rows.at(row); }
    // Headers and status texts follow the interface language.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<HistoryEntry> m_rows;
    std::shared_ptr<const ReportLookups> m_lookups;
    // The item columns of each row, worked out once per page.
    QList<QStringList> m_itemColumns;

    QString text(int row, int column) const;
};

}  // namespace tessaly
