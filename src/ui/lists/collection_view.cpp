#include "ui/lists/collection_view.h"

#include "ui/lists/collection_delegate.h"

#include <QResizeEvent>

namespace tessaly {

CollectionView::CollectionView(const QString& page, QWidget* parent)
    : QListView(parent), m_delegate(new CollectionDelegate(this))
{
    setObjectName(QStringLiteral("collectionView"));
    m_delegate->setColumns(masterColumns(page));
    m_delegate->setHasRowMenu(!masterColumns(page).isEmpty());
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    connect(m_delegate, &CollectionDelegate::menuRequested, this, &CollectionView::menuRequested);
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
    const bool wrapped = m_delegate->wrapsTrailing(viewport()->width());
    if (wrapped != m_trailingWrapped) {
        m_trailingWrapped = wrapped;
        relayout();
    }
}

void CollectionView::relayout()
{
    // All rows are as high as the first: a new height needs a new layout of the rows.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

}  // namespace tessaly

#include "moc_collection_view.cpp"
