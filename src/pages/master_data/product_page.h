#pragma once

#include "core/latest_off_thread.h"
#include "domain/master_data.h"
#include "ui/lists/list_sort.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace tessaly {

class BulkSelectionBar;
class EmptyCollection;
class ListCountLine;
class ListSearchField;
class PageHeader;
class ProductCardDelegate;
class ProductCellDelegate;
class ProductListModel;
class ShellActions;
class Workspace;
struct ProductIndex;

// Page 1, the products: the header with its counts, "Tambah produk" and the "Lainnya" menu; the search field; the
// category and stock filters; the count line and the selection bar; then the products as a table (list mode from
// 720 pixels), compact cards (list mode below that) or tiles (card mode), all over one model, or the empty state.
// The search text and the filters live as long as the page; the view, the order and the selection are the
// workspace's. The search index of a reloaded product list is made off the window's thread when it is large.
class ProductPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr qsizetype kIndexInPlaceLimit = tessaly::kIndexInPlaceLimit;
    static constexpr int kTableFrom = 720;

    ProductPage(Workspace& workspace, ShellActions& actions, QWidget* parent = nullptr);
    ~ProductPage() override;

    ProductListModel* model() const { return m_model; }
    PageHeader* header() const { return m_header; }
    QPushButton* moreButton() const { return m_moreButton; }
    QMenu* moreMenu() const { return m_moreMenu; }
    ListSearchField* searchField() const { return m_search; }
    QComboBox* categoryBox() const { return m_category; }
    QComboBox* stockBox() const { return m_stock; }
    QPushButton* resetButton() const { return m_reset; }
    BulkSelectionBar* bulkBar() const { return m_bulkBar; }
    QTableView* table() const { return m_table; }
    QListView* cards() const { return m_cards; }
    EmptyCollection* emptyState() const { return m_empty; }
    // The widget the product area shows now: the table, the cards, or the empty state.
    QWidget* shownArea() const;
    bool hasRowMenus() const;
    // The row menu of the product in the layout shown now (the compact cards have their own entries).
    QMenu* rowMenuFor(const Product& product);

    void setCategoryFilter(const QString& category);
    void setStockFilter(const QString& filter);
    void resetFilters();

    // Opens the details of the product; returns when they (and a product dialog from them) are closed.
    QCoro::Task<> openDetails(Product product);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    ProductListModel* m_model;
    QPushButton* m_moreButton;
    PageHeader* m_header;
    QMenu* m_moreMenu;
    ListSearchField* m_search;
    QComboBox* m_category;
    QComboBox* m_stock;
    QPushButton* m_reset;
    ListCountLine* m_countLine;
    BulkSelectionBar* m_bulkBar;
    QStackedWidget* m_area;
    QTableView* m_table;
    ProductCellDelegate* m_cellDelegate;
    QListView* m_cards;
    ProductCardDelegate* m_cardDelegate;
    EmptyCollection* m_empty;
    // The product list the model was last indexed from, and the reindex under way.
    QList<Product> m_indexedProducts;
    LatestOffThread m_indexing;
    QString m_categoryFilter;
    QString m_stockFilter;
    // How the cards were last laid out; a reset of the model lays them out anew.
    struct CardsArrangement {
        bool tiles = false;
        int width = 0;
        bool operator==(const CardsArrangement&) const = default;
    };
    std::optional<CardsArrangement> m_cardsLaidOut;

    void refresh();
    void reindex();
    void applyIndex(ProductIndex index);
    void refreshArea();
    void refreshFilters();
    void arrangeArea();
    void layoutTable();
    void retranslate();
    void rebuildMoreMenu();
    const Product* productWithId(const QString& id) const;
    void showRowMenu(const QString& productId, const QPoint& globalPosition);
    void startDetails(const QString& productId);
    void addProduct();
};

}  // namespace tessaly
