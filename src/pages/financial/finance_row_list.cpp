/*
 * Wraps a card model and delegate in a list view that is as tall as all its rows, so it never
 * scrolls on its own. setRows hands the rows to the model, hides the view when there are none and
 * asks the layout to re-read the size hints. The delegate reports taps and button clicks as row
 * numbers, and these are turned back into the row's Json before being emitted again.
 */
#include "pages/financial/finance_row_list.h"

#include "ui/theme/theme.h"

#include <nlohmann/json.hpp>

namespace tessaly {

FinanceRowList::FinanceRowList(const QString& objectName, CommercialCardSource cardOf, int cardHeight, QWidget* parent)
    : QListView(parent),
      m_model(new CommercialCardModel(std::move(cardOf), this)),
      m_delegate(new CommercialCardDelegate(this)),
      m_rowHeight(cardHeight + theme::kGrid)
{
    setObjectName(objectName);
    m_delegate->setCardHeight(cardHeight);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Uniform sizes match the single fixed row height that the size hints assume.
    setUniformItemSizes(true);
    // The cards follow the view's width.
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_delegate, &CommercialCardDelegate::tapped, this, [this](int row) {
        // The bound check drops a row number that is past the end of the model's current rows.
        if (row < m_model->rows().size())
            Q_EMIT tapped(m_model->rows().at(row));
    });
    connect(m_delegate, &CommercialCardDelegate::buttonClicked, this, [this](int row, const QString& name) {
        if (row < m_model->rows().size())
            Q_EMIT buttonClicked(m_model->rows().at(row), name);
    });
    // Keyboard activation emits tapped only for a card marked tappable, while the delegate's own
    // tapped signal is passed on without that check.
    connect(this, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.row() < m_model->rows().size() && m_model->cardAt(index.row()).tappable)
            Q_EMIT tapped(m_model->rows().at(index.row()));
    });
}

void FinanceRowList::setRows(QList<Json> rows)
{
    m_model->setRows(std::move(rows));
    // An empty list hides the view so it takes no space, and updateGeometry makes the layout pick
    // up the new height.
    setVisible(!m_model->rows().isEmpty());
    updateGeometry();
}

void FinanceRowList::redraw()
{
    viewport()->update();
}

QSize FinanceRowList::sizeHint() const
{
    // The height is exactly rows × row height, so 3 rows of 80-pixel cards give 3 × (80 + kGrid).
    return {QListView::sizeHint().width(), m_rowHeight * m_model->rowCount()};
}

QSize FinanceRowList::minimumSizeHint() const
{
    // A width of 0 lets the view shrink sideways, but its height never drops below all its rows.
    return {0, m_rowHeight * m_model->rowCount()};
}

}  // namespace tessaly

#include "moc_finance_row_list.cpp"
