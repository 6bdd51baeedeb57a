/*
 * Builds a master list page as one vertical column and keeps its count line, selection bar, empty
 * state and column header in step with the model. The owning page's setters change the model, the
 * mode or the flags and then call refresh, which works everything out again from the model's
 * counts and the loading flags. setItems sorts the entries either right away or on the thread pool
 * through m_sorting; while a long list is being sorted, m_indexing makes refresh show the loading
 * text. The column header's showsColumnsChanged decides whether the view draws cells, and a filter
 * on the scroll bar keeps the header's labels over those cells.
 */
#include "ui/lists/master_list.h"

#include "core/async.h"

#include "ui/lists/bulk_selection_bar.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/empty_collection.h"
#include "ui/lists/list_count_line.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/master_list_header.h"
#include "ui/lists/page_header.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollBar>
#include <QStackedWidget>

namespace tessaly {

MasterList::MasterList(MasterListSetup setup, QWidget* parent)
    : QWidget(parent),
      m_setup(std::move(setup)),
      m_model(new CollectionModel(this)),
      m_layout(new QVBoxLayout(this)),
      m_pageHeader(new PageHeader(m_setup.title, m_setup.subtitle, m_setup.extraActions)),
      m_countLine(new ListCountLine),
      m_columnHeader(new MasterListHeader(m_setup.page)),
      m_rows(new QStackedWidget),
      m_view(new CollectionView(m_setup.page)),
      m_empty(new EmptyCollection)
{
    setObjectName(QStringLiteral("masterList"));
    // Rows get check boxes only in a selectable list, the same condition that creates the bulk bar
    // below.
    m_model->setCheckable(m_setup.selectable);
    m_view->setModel(m_model);
    m_view->setSubtitleLines(m_setup.subtitleLines);
    // The stack holds the view and the empty state; refresh picks between them by how many rows
    // are shown.
    m_rows->addWidget(m_view);
    m_rows->addWidget(m_empty);

    m_layout->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 0);
    m_layout->setSpacing(2 * theme::kGrid);
    m_layout->addWidget(m_pageHeader);
    // With an empty hint m_search stays null, so searchField() returns null for such a page.
    if (!m_setup.searchHint.isEmpty()) {
        m_search = new ListSearchField(m_setup.searchHint);
        m_layout->addWidget(m_search);
        // Each change of the text sets the model's query and then refreshes, so the count line and
        // the empty state follow the filter.
        connect(m_search, &ListSearchField::textChanged, this, [this](const QString& text) {
            m_model->setQuery(text);
            refresh();
        });
    }
    m_layout->addWidget(m_countLine);
    // Without selection m_bulkBar stays null; refresh and setSelection check for that before using
    // it.
    if (m_setup.selectable) {
        m_bulkBar = new BulkSelectionBar(m_setup.bulkActions);
        m_layout->addWidget(m_bulkBar);
        connect(m_bulkBar, &BulkSelectionBar::selectionReplaced, this, &MasterList::selectionReplaced);
        connect(m_bulkBar, &BulkSelectionBar::clearRequested, this, &MasterList::clearSelectionRequested);
        connect(m_bulkBar, &BulkSelectionBar::actionRequested, this, &MasterList::bulkActionRequested);
    }
    // The column header sits right on the rows it names.
    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    list->addWidget(m_columnHeader);
    // Stretch 1 gives the rows all the height the fixed-height column header leaves.
    list->addWidget(m_rows, 1);
    m_layout->addLayout(list, 1);

    connect(m_pageHeader, &PageHeader::addRequested, this, &MasterList::addRequested);
    connect(m_empty, &EmptyCollection::actionRequested, this, &MasterList::emptyActionRequested);
    connect(m_countLine, &ListCountLine::sortChosen, this, &MasterList::sortChosen);
    // Only a real change is passed on, and the list does not switch itself: the page answers by
    // calling setListMode.
    connect(m_countLine, &ListCountLine::listModeChosen, this, [this](bool listMode) {
        if (listMode != m_listMode)
            Q_EMIT listModeChosen(listMode);
    });
    // The header alone decides, from the widths, whether the rows draw their column cells.
    connect(m_columnHeader, &MasterListHeader::showsColumnsChanged, m_view, &CollectionView::setShowsColumns);
    connect(m_model, &CollectionModel::selectionToggled, this, &MasterList::selectionToggled);
    connect(m_view, &CollectionView::menuRequested, this, &MasterList::rowMenuRequested);
    connect(m_view, &CollectionView::partClicked, this, &MasterList::rowPartClicked);

    // The filter hears the scroll bar's Show and Hide, which change the room the rows have for
    // their cells.
    m_view->verticalScrollBar()->installEventFilter(this);

    setListMode(false);
    refresh();
}

bool MasterList::eventFilter(QObject* watched, QEvent* event)
{
    // The column labels stay over their cells whether or not the rows' scroll bar takes room.
    QScrollBar* scrollBar = m_view->verticalScrollBar();
    // A right margin as wide as the scroll bar shrinks the header's contents rect; the header
    // hears ContentsRectChange and lays its labels out again.
    if (watched == scrollBar && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_columnHeader->setContentsMargins(0, 0, event->type() == QEvent::Show ? scrollBar->sizeHint().width() : 0, 0);
    return QWidget::eventFilter(watched, event);
}

void MasterList::setItems(qsizetype count, std::function<QList<ListEntry>()> makeEntries, CollectionRowSource rowOf)
{
    // Up to kIndexInPlaceLimit items are made and sorted right away; a longer list goes to the
    // pool.
    const bool atOnce = count <= kIndexInPlaceLimit;
    if (!atOnce) {
        // The rows of the list before refer to the page's earlier items: they go at once.
        m_indexing = true;
        m_model->setIndex(ListIndex(), {});
        refresh();
    }
    m_sorting.makeThenApply(
        this, atOnce, QStringLiteral("sort the list"),
        [makeEntries = std::move(makeEntries), sortCode = m_model->sortCode()] {
            return presortedListIndex(makeEntries(), sortCode);
        },
        [this, rowOf = std::move(rowOf)](ListIndex index) mutable { applyIndex(std::move(index), std::move(rowOf)); });
}

void MasterList::applyIndex(ListIndex index, CollectionRowSource rowOf)
{
    // The flag is cleared before the index is set, so the refresh below shows the real counts.
    m_indexing = false;
    m_model->setIndex(std::move(index), std::move(rowOf));
    refresh();
}

void MasterList::setListMode(bool listMode)
{
    // The mode is stored first because refresh reads it to show or hide the column header.
    m_listMode = listMode;
    m_countLine->setListMode(listMode);
    m_view->setListMode(listMode);
    refresh();
}

void MasterList::setSortCode(const QString& sortCode)
{
    m_countLine->setSortCode(sortCode);
    m_model->setSortCode(sortCode);
    refresh();
}

void MasterList::setSelection(const QSet<QString>& selection)
{
    m_model->setSelection(selection);
    // The bar is given both the visible ids and the selection, so it can tell whether everything
    // shown is selected.
    if (m_bulkBar)
        m_bulkBar->setSelectionState(m_model->visibleIds(), selection);
}

void MasterList::setEmptyStates(EmptyStateText noItems, EmptyStateText noMatches)
{
    m_noItems = std::move(noItems);
    m_noMatches = std::move(noMatches);
    refresh();
}

void MasterList::setLoading(bool loading)
{
    // Setting the same state again does nothing, so no refresh runs.
    if (loading == m_loading)
        return;
    m_loading = loading;
    refresh();
}

void MasterList::insertAboveCountLine(QWidget* widget)
{
    // Each widget goes just above the count line, so widgets added later stand below the ones
    // added earlier.
    m_layout->insertWidget(m_layout->indexOf(m_countLine), widget);
}

void MasterList::insertBelowHeader(QWidget* widget)
{
    // Each widget goes right under the header, so a widget added later stands above the earlier
    // ones.
    m_layout->insertWidget(m_layout->indexOf(m_pageHeader) + 1, widget);
}

void MasterList::refresh()
{
    const qsizetype shown = m_model->rowCount();
    // A page that is still loading but already holds items shows its real counts; only an empty
    // one says loading.
    const bool loading = m_indexing || (m_loading && m_model->totalCount() == 0);
    m_countLine->setCountText(loading ? loadingCountText()
                                      : listCountText(m_setup.page, shown, m_model->totalCount(), m_model->query()));
    if (m_bulkBar)
        m_bulkBar->setSelectionState(m_model->visibleIds(), m_model->selection());
    // With no items at all the noItems texts apply; otherwise no row is shown because the search
    // matches nothing, for example 5 items filtered down to 0.
    const EmptyStateText& empty = m_model->totalCount() == 0 ? m_noItems : m_noMatches;
    if (loading)
        m_empty->showLoading();
    else
        m_empty->setContent(empty.title, empty.message, empty.actionLabel);
    // The empty state takes the rows' place whenever no row is shown, which also covers showing
    // loading.
    m_rows->setCurrentWidget(shown == 0 ? static_cast<QWidget*>(m_empty) : m_view);
    m_columnHeader->setVisible(m_listMode);
}

}  // namespace tessaly

#include "moc_master_list.cpp"
