#pragma once

#include "core/json.h"
#include "pages/commercial/commercial_cards.h"

#include <QListView>

namespace tessaly {

// A short list of cards inside a scrolling tab: an item view as tall as its rows, so that the tab scrolls as one.
// A tap or Enter on a card goes to tapped, a click on one of its buttons to buttonClicked.
class FinanceRowList final : public QListView {
    Q_OBJECT

public:
    FinanceRowList(const QString& objectName, CommercialCardSource cardOf, int cardHeight = 80,
                   QWidget* parent = nullptr);

    CommercialCardModel* cards() const { return m_model; }
    void setRows(QList<Json> rows);
    // Draws the cards again, as their source now gives them.
    void redraw();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped(const Json& row);
    void buttonClicked(const Json& row, const QString& name);

private:
    CommercialCardModel* m_model;
    CommercialCardDelegate* m_delegate;
    int m_rowHeight;
};

}  // namespace tessaly
