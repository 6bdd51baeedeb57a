#pragma once

#include "data/database/audit_store.h"
#include "pages/audit/audit_texts.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QList>
#include <QSet>

namespace tessaly {

// One page of the audit trail as a table: a tick box, then time, user, branch, activity, description (with the
// record's id), the readable before and after values, the reason and the details column. Empty cells read "—".
// Ticking a row does not change the model: it asks for the change through tickRequested.
class AuditTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Tick, Time, Cashier, Branch, Activity, Description, Before, After, Reason, Details, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setPage(QList<AuditListEntry> entries, AuditDirectory directory, QSet<qint64> selected);
    void setSelected(QSet<qint64> selected);
    const QList<AuditListEntry>& entries() const { return m_entries; }
    // Of the page's rows: all ticked, some, or none.
    Qt::CheckState pageTickState() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The texts of a row's cells as the table shows them (the tick and details columns are empty).
    QString cellText(int row, int column) const;

Q_SIGNALS:
    void tickRequested(qint64 id, bool ticked);

private:
    QList<AuditListEntry> m_entries;
    AuditDirectory m_directory;
    QSet<qint64> m_selected;
};

// The table's header with the tick-all box over the tick column, which ticks or clears the current page's rows.
class AuditTableHeader final : public QHeaderView {
    Q_OBJECT

public:
    explicit AuditTableHeader(QWidget* parent = nullptr);

    void setTickState(Qt::CheckState state);
    Qt::CheckState tickState() const { return m_state; }

Q_SIGNALS:
    void tickAllRequested(bool ticked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Qt::CheckState m_state = Qt::Unchecked;
};

}  // namespace tessaly
