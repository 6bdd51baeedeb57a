#pragma once

#include "core/json.h"

#include <QList>
#include <QScrollArea>
#include <QSet>
#include <QString>

#include <map>

class QFrame;

namespace tessaly {

// The desk's orders as cards, each with its one workflow button and its documents menu. Only the cards in view
// (and a few around them) exist as widgets: they are built as they scroll into view and dropped far from it, so a
// list of thousands shows as fast as a short one. Cards are at least kRowWidth wide and scroll sideways in a narrow
// view. Tab walks the cards in order, button then menu, scrolling the next card into view.
class PurchaseOrderDeskView final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kRowWidth = 760;

    explicit PurchaseOrderDeskView(QWidget* parent = nullptr);

    // Replaces the orders; the scroll position stays.
    void setOrders(QList<Json> orders, QSet<QString> waitingReceipts);
    const QList<Json>& orders() const { return m_orders; }
    bool receiptWaiting(const QString& orderId) const { return m_waitingReceipts.contains(orderId); }
    // The order's button and menu are disabled while it is busy.
    void setBusy(const QString& orderId, bool busy);
    // The card of the order at that position, building it (and scrolling to it) when needed.
    QFrame* showRow(int position);
    int builtRowCount() const { return int(m_built.size()); }

Q_SIGNALS:
    void stepRequested(int position);
    void menuChosen(int position, const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* m_content;
    QList<Json> m_orders;
    QSet<QString> m_waitingReceipts;
    QSet<QString> m_busy;
    std::map<int, QFrame*> m_built;

    void fitContent();
    void buildRowsInView();
    QFrame* buildRow(int position);
    void dropRow(std::map<int, QFrame*>::iterator row);
    void dropAllRows();
    // The position of the card holding the widget; -1 when it is in none.
    int positionOf(const QWidget* widget) const;
    static QList<QWidget*> controlsOf(QFrame* row);
};

}  // namespace tessaly
