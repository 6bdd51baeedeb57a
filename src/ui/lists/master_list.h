#pragma once

#include "core/latest_off_thread.h"
#include "ui/lists/bulk_selection.h"
#include "ui/lists/collection_model.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QVBoxLayout;

namespace tessaly {

class BulkSelectionBar;
class CollectionView;
class EmptyCollection;
class ListCountLine;
class ListSearchField;
class MasterListHeader;
class PageHeader;

// What a master list page is made of.
struct MasterListSetup {
    QString page;  // the page key (ui/lists/list_pages.h)
    QString title;
    QString subtitle;
    // No search field when empty (the branches page).
    QString searchHint;
    QList<QWidget*> extraActions;
    // Empty for a list without selection.
    QList<BulkAction> bulkActions;
    bool selectable = true;
    // How many subtitle lines each tile has room for.
    int subtitleLines = 1;
};

// The empty state's texts; an empty action label shows no button.
struct EmptyStateText {
    QString title;
    QString message;
    QString actionLabel;
};

// A master list page from the top: the page header, the search field, the count line with the sort menu and the view
// switch, the bulk selection bar, in list mode the column header, and then the rows or the empty state. The page
// that owns it keeps the preferences and the selection: it sets them here and hears the user's choices through the
// signals. A page may put lines of its own above the count line (insertAboveCountLine).
class MasterList final : public QWidget {
    Q_OBJECT

public:
    explicit MasterList(MasterListSetup setup, QWidget* parent = nullptr);

    // The page's `count` items and the source of their rows. Their entries are made once per reload by
    // `makeEntries`, which must not touch the page: a long list makes and sorts them on the thread pool, and
    // meanwhile shows as loading.
    void setItems(qsizetype count, std::function<QList<ListEntry>()> makeEntries, CollectionRowSource rowOf);
    // The same for a list of items, each made an entry by `makeEntry` from the item alone.
    template <typename Item, typename MakeEntry>
    void setItems(const QList<Item>& items, MakeEntry makeEntry, CollectionRowSource rowOf)
    {
        setItems(
            items.size(), [items, makeEntry] { return listEntries(items, makeEntry); }, std::move(rowOf));
    }
    void setListMode(bool listMode);
    void setSortCode(const QString& sortCode);
    void setSelection(const QSet<QString>& selection);
    // Shown when the page has no items at all, and when none matches the search.
    void setEmptyStates(EmptyStateText noItems, EmptyStateText noMatches);
    // While the page's list has not been read yet, a list without items says so instead of showing its empty state.
    void setLoading(bool loading);
    void insertAboveCountLine(QWidget* widget);
    // A line of the page's own right under the page header, above the search field.
    void insertBelowHeader(QWidget* widget);

    QString page() const { return m_setup.page; }
    bool listMode() const { return m_listMode; }
    CollectionModel* model() const { return m_model; }
    PageHeader* pageHeader() const { return m_pageHeader; }
    ListSearchField* searchField() const { return m_search; }
    ListCountLine* countLine() const { return m_countLine; }
    BulkSelectionBar* bulkBar() const { return m_bulkBar; }
    MasterListHeader* columnHeader() const { return m_columnHeader; }
    CollectionView* view() const { return m_view; }
    EmptyCollection* emptyState() const { return m_empty; }

Q_SIGNALS:
    void addRequested();
    void emptyActionRequested();
    void listModeChosen(bool listMode);
    void sortChosen(const QString& sortCode);
    void selectionToggled(const QString& itemId, bool selected);
    void selectionReplaced(const QSet<QString>& selection);
    void clearSelectionRequested();
    void bulkActionRequested(const QString& action);
    void rowMenuRequested(const QString& itemId, const QPoint& globalPosition);
    // A clickable part of a row was clicked (CollectionView::partClicked).
    void rowPartClicked(const QString& itemId, const QString& part);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MasterListSetup m_setup;
    CollectionModel* m_model;
    QVBoxLayout* m_layout;
    PageHeader* m_pageHeader;
    ListSearchField* m_search = nullptr;
    ListCountLine* m_countLine;
    BulkSelectionBar* m_bulkBar = nullptr;
    MasterListHeader* m_columnHeader;
    QStackedWidget* m_rows;
    CollectionView* m_view;
    EmptyCollection* m_empty;
    EmptyStateText m_noItems;
    EmptyStateText m_noMatches;
    bool m_listMode = false;
    bool m_loading = false;
    // Only the last list handed in is shown once sorted on the pool.
    LatestOffThread m_sorting;
    bool m_indexing = false;

    void applyIndex(ListIndex index, CollectionRowSource rowOf);
    // Count, selection bar, column header and empty state after the rows shown have changed.
    void refresh();
};

}  // namespace tessaly
