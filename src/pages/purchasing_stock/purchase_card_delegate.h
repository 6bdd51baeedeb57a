#pragma once

#include <QStyledItemDelegate>

namespace tessaly {

// Draws the purchases of a PurchaseListModel as cards, each 8 pixels above the next. A wide card: a round receipt
// icon, "<id> · <supplier>" over the date, branch and note, and at the right the total with "Sisa" and the
// outstanding amount in red when something is owed, the status chip and the return button (faded when returns are
// not allowed). A compact card (below 600 pixels) stacks the supplier and chip, "No. " and the id, the date and
// branch, the note, then the total and what is owed, without a return button. A press on the card asks for its
// details; one on an allowed return button asks for the return. The return button names itself in a tooltip.
class PurchaseCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kCompactBelow = 600;

    explicit PurchaseCardDelegate(QObject* parent = nullptr);

    void setCompact(bool compact) { m_compact = compact; }
    bool isCompact() const { return m_compact; }
    void setReturnsAllowed(bool allowed) { m_returnsAllowed = allowed; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a wide card drawn in the item's rectangle has its return button.
    static QRect returnButtonRect(const QRect& item);

Q_SIGNALS:
    void detailsRequested(int row);
    void returnRequested(int row);

private:
    bool m_compact = false;
    bool m_returnsAllowed = false;

    void paintWide(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintCompact(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace tessaly
