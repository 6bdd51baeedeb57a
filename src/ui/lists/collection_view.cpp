/*
 * Shows a list page's model through a CollectionDelegate set up with that page's columns. The mode
 * setters pass their value to the delegate and then lay the rows out again. A resize lays them out
 * again only when the delegate's choice to wrap a tile's chip and menu changes. Mouse moves show a
 * pointing hand over parts that answer a click, and the delegate's menu and click signals are
 * forwarded unchanged.
 */
#include "ui/lists/collection_view.h"

#include "ui/lists/collection_delegate.h"

#include <QMouseEvent>
#include <QResizeEvent>

namespace tessaly {

CollectionView::CollectionView(const QString& page, QWidget* parent)
    : QListView(parent), m_delegate(new CollectionDelegate(this))
{
    setObjectName(QStringLiteral("collectionView"));
    m_delegate->setColumns(masterColumns(page));
    // The row menu is offered only on pages that have columns.
    m_delegate->setHasRowMenu(!masterColumns(page).isEmpty());
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view keeps no selection of its own; ticks are made through the delegate on the model's
    // check state.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    connect(m_delegate, &CollectionDelegate::menuRequested, this, &CollectionView::menuRequested);
    connect(m_delegate, &CollectionDelegate::partClicked, this, &CollectionView::partClicked);
}

void CollectionView::setListMode(bool listMode)
{
    m_delegate->setListMode(listMode);
    relayout();
}

void CollectionView::setShowsColumns(bool showsColumns)
{
    m_delegate->setShowsColumns(showsColumns);
    relayout();
}

void CollectionView::setSubtitleLines(int lines)
{
    m_delegate->setSubtitleLines(lines);
    relayout();
}

void CollectionView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The layout is redone only when crossing the narrow-tile width changes where the chip and
    // menu go, since that changes the row height; with a threshold of 400, a resize from 300 to
    // 320 leaves the layout as it is.
    const bool wrapped = m_delegate->wrapsTrailing(viewport()->width());
    if (wrapped != m_trailingWrapped) {
        m_trailingWrapped = wrapped;
        relayout();
    }
}

void CollectionView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    // The hit test uses an option rebuilt for the row under the cursor, so it checks the same
    // layout that was painted.
    if (index.isValid() && !m_delegate->clickablePartAt(optionFor(index), index, position).isEmpty())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

QRect CollectionView::partRect(const QModelIndex& index, const QString& part) const
{
    return m_delegate->partRect(optionFor(index), index, part);
}

QStyleOptionViewItem CollectionView::optionFor(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The rectangle is the item's visual rect, so the delegate's part positions are in viewport
    // coordinates, the same as the mouse position.
    option.rect = visualRect(index);
    return option;
}

void CollectionView::relayout()
{
    // All rows are as high as the first: a new height needs a new layout of the rows.
    scheduleDelayedItemsLayout();
    // The viewport is repainted at once; until the delayed layout has run, the rows keep their old
    // height.
    viewport()->update();
}

}  // namespace tessaly

#include "moc_collection_view.cpp"
