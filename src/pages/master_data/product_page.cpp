/*
 * Builds the products page and keeps it in step with the workspace. Workspace::changed calls
 * refresh, which rebuilds the index only when the product list itself differs, then passes sort,
 * selection, permissions and menus to the model and widgets. The index is built in place for small
 * lists and otherwise elsewhere, and it arrives through applyIndex. The search, category and stock
 * controls set the model's filters. refreshArea updates the count line, bulk bar and empty state,
 * then arrangeArea picks the table, the compact cards or the tiles by list mode and width. Clicks
 * on rows and cards open the details or the row menu, and every asynchronous step goes through
 * runAction.
 */
#include "pages/master_data/product_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "pages/master_data/bulk_action.h"
#include "pages/master_data/product_actions.h"
#include "pages/master_data/product_delegates.h"
#include "pages/master_data/product_details.h"
#include "pages/master_data/product_list_model.h"
#include "pages/selling/product_dialog.h"
#include "ui/flow_layout.h"
#include "ui/lists/bulk_selection_bar.h"
#include "ui/lists/empty_collection.h"
#include "ui/lists/list_count_line.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/page_header.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

namespace tessaly {

namespace {

constexpr int kHeaderBreakpoint = 700;
constexpr int kHeaderRowHeight = 44;
// The vertical header's sections are fixed, so every table row keeps this height whatever its
// content.
constexpr int kTableRowHeight = 64;

}  // namespace

ProductPage::ProductPage(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QWidget(parent),
      m_workspace(workspace),
      m_actions(actions),
      m_model(new ProductListModel(this)),
      m_moreButton(new QPushButton),
      m_header(new PageHeader(QString(), QString(), {m_moreButton})),
      m_moreMenu(new QMenu(m_moreButton)),
      m_search(new ListSearchField(QStringLiteral("Cari ID, nama, barcode, atau kategori"))),
      m_category(new QComboBox),
      m_stock(new QComboBox),
      m_reset(new QPushButton),
      m_countLine(new ListCountLine),
      m_bulkBar(new BulkSelectionBar({})),
      m_area(new QStackedWidget),
      m_table(new QTableView),
      m_cellDelegate(new ProductCellDelegate(this)),
      m_cards(new QListView),
      m_cardDelegate(new ProductCardDelegate(this)),
      m_empty(new EmptyCollection)
{
    setObjectName(QStringLiteral("productPage"));
    m_header->setBreakpoint(kHeaderBreakpoint);
    m_header->setAddLabel(QStringLiteral("Tambah produk"), QStringLiteral("Add product"));
    m_moreButton->setObjectName(QStringLiteral("productMoreButton"));
    m_moreButton->setMenu(m_moreMenu);
    m_moreMenu->setObjectName(QStringLiteral("productMoreMenu"));
    m_search->setObjectName(QStringLiteral("productSearch"));
    m_category->setObjectName(QStringLiteral("productCategoryFilter"));
    m_stock->setObjectName(QStringLiteral("productStockFilter"));
    m_reset->setObjectName(QStringLiteral("productResetFilters"));
    theme::setRole(m_reset, "text");

    auto* filters = new FlowLayout(theme::kGrid);
    filters->addWidget(m_category);
    filters->addWidget(m_stock);
    filters->addWidget(m_reset);
    m_category->setMinimumWidth(200);
    m_stock->setMinimumWidth(180);

    m_table->setObjectName(QStringLiteral("productTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_cellDelegate);
    // Items are never selected; the selection is carried by the pick column's check boxes through
    // the model.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setMouseTracking(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    m_table->horizontalHeader()->setFixedHeight(kHeaderRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setHighlightSections(false);
    // Headers cannot be clicked, because the order comes from the count line's sort code rather
    // than from the table.
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setStyleSheet(
        QStringLiteral("QTableView#productTable { background: #FFFFFF; border: 1px solid #D5DBE5; border-radius: 8px; }"
                       "QTableView#productTable::item { padding: 0 6px; }"
                       "QHeaderView::section { background: #EEF1F6; color: #1B2330; font-weight: 600; border: none;"
                       " border-bottom: 1px solid #D5DBE5; padding: 0 6px; }"));
    // A viewport resize, such as a scroll bar appearing, changes the row width that layoutTable
    // uses, so eventFilter rearranges on it as well as on the area's resize.
    m_table->viewport()->installEventFilter(this);

    m_cards->setObjectName(QStringLiteral("productCards"));
    m_cards->setModel(m_model);
    m_cards->setItemDelegate(m_cardDelegate);
    m_cards->setSelectionMode(QAbstractItemView::NoSelection);
    m_cards->setUniformItemSizes(true);
    m_cards->setMouseTracking(true);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Adjust lays the cards out again when the view is resized.
    m_cards->setResizeMode(QListView::Adjust);
    m_cards->setMovement(QListView::Static);
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setStyleSheet(QStringLiteral("QListView#productCards { background: transparent; }"));

    m_empty->setObjectName(QStringLiteral("productEmptyState"));
    m_area->addWidget(m_table);
    m_area->addWidget(m_cards);
    m_area->addWidget(m_empty);
    m_area->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 0);
    layout->setSpacing(2 * theme::kGrid);
    layout->addWidget(m_header);
    layout->addWidget(m_search);
    layout->addLayout(filters);
    layout->addWidget(m_countLine);
    layout->addWidget(m_bulkBar);
    layout->addWidget(m_area, 1);

    connect(m_header, &PageHeader::addRequested, this, &ProductPage::addProduct);
    connect(m_empty, &EmptyCollection::actionRequested, this, &ProductPage::addProduct);
    // The entry's key comes from the action data that rebuildMoreMenu sets.
    connect(m_moreMenu, &QMenu::triggered, this, [this](QAction* action) {
        runAction(QStringLiteral("run a products menu entry"),
                  runMoreMenuEntry(m_workspace, m_actions, window(), action->data().toString()));
    });
    // Typing only changes the model's query and the area; unlike sort or view mode, it does not go
    // through the workspace.
    connect(m_search, &ListSearchField::textChanged, this, [this](const QString& text) {
        m_model->setQuery(text);
        refreshArea();
    });
    // activated fires only on user choices, so refreshFilters' clear, addItem and setCurrentIndex
    // calls do not feed back into the filters.
    connect(m_category, &QComboBox::activated, this,
            [this](int index) { setCategoryFilter(m_category->itemData(index).toString()); });
    connect(m_stock, &QComboBox::activated, this,
            [this](int index) { setStockFilter(m_stock->itemData(index).toString()); });
    connect(m_reset, &QPushButton::clicked, this, &ProductPage::resetFilters);
    // Sort and view mode are stored in the workspace rather than in the model; refresh reads them
    // back from there.
    connect(m_countLine, &ListCountLine::sortChosen, this,
            [this](const QString& code) { m_workspace.setListSort(listPage::kProducts, code); });
    connect(m_countLine, &ListCountLine::listModeChosen, this,
            [this](bool listMode) { m_workspace.setListView(listPage::kProducts, listMode); });
    connect(m_bulkBar, &BulkSelectionBar::selectionReplaced, this, [this](const QSet<QString>& selection) {
        m_workspace.update([&selection](WorkspaceData& data) { data.selections[listPage::kProducts] = selection; });
    });
    connect(m_bulkBar, &BulkSelectionBar::clearRequested, this,
            [this] { m_workspace.update([](WorkspaceData& data) { data.selections[listPage::kProducts].clear(); }); });
    connect(m_bulkBar, &BulkSelectionBar::actionRequested, this, [this](const QString& action) {
        runAction(QStringLiteral("run a bulk action on products"),
                  runBulkAction(m_workspace, m_actions, window(), listPage::kProducts, action));
    });
    // A reset forgets the last card arrangement, so the next arrangeArea lays the cards out again
    // for the new rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_cardsLaidOut.reset(); });
    connect(m_model, &ProductListModel::selectionToggled, this, [this](const QString& id, bool selected) {
        m_workspace.toggleSelection(listPage::kProducts, id, selected);
    });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const QString id = index.data(ProductListModel::ProductIdRole).toString();
        // Only the name column opens the details; the action column opens the row menu at the
        // cursor when row menus are allowed, and other cells do nothing.
        if (index.column() == kNameColumn)
            startDetails(id);
        else if (index.column() == kActionColumn && hasRowMenus())
            showRowMenu(id, QCursor::pos());
    });
    connect(m_cardDelegate, &ProductCardDelegate::detailsRequested, this, &ProductPage::startDetails);
    connect(m_cardDelegate, &ProductCardDelegate::menuRequested, this, &ProductPage::showRowMenu);
    connect(&workspace, &Workspace::changed, this, &ProductPage::refresh);

    // retranslate fills the titles and the filter choices, still from an empty index; refresh then
    // loads the products and the rest.
    retranslate();
    refresh();
}

ProductPage::~ProductPage() = default;

void ProductPage::refresh()
{
    reindex();
    m_model->setSortCode(m_workspace.listSort(listPage::kProducts));
    // The selection lives in the workspace under the products page, and a missing entry gives an
    // empty set.
    m_model->setSelection(m_workspace.data().selections.value(listPage::kProducts));
    const bool listMode = m_workspace.showsListView(listPage::kProducts);
    m_countLine->setListMode(listMode);
    m_countLine->setSortCode(m_workspace.listSort(listPage::kProducts));
    m_header->addButton()->setEnabled(m_workspace.canCreateProducts());
    m_bulkBar->setActions(
        bulkActions(listPage::kProducts, m_workspace.canManageUsers(), m_workspace.canManageOperations()));
    // Both delegates learn the same permission that showRowMenu checks.
    m_cellDelegate->setHasRowMenu(hasRowMenus());
    m_cardDelegate->setHasRowMenu(hasRowMenus());
    rebuildMoreMenu();
    refreshArea();
}

void ProductPage::reindex()
{
    const QList<Product>& products = m_workspace.data().productList;
    // The check compares the list's data pointer and size: another shared copy of the same list is
    // skipped, while a list that was replaced or detached by a change is indexed again.
    if (products.constData() == m_indexedProducts.constData() && products.size() == m_indexedProducts.size())
        return;
    // The list is stored before indexing finishes, and refreshArea reads it to show loading until
    // the index arrives.
    m_indexedProducts = products;
    const QString sortCode = m_workspace.listSort(listPage::kProducts);
    m_indexing.makeThenApply(
        this, products.size() <= kIndexInPlaceLimit, QStringLiteral("index the products"),
        [products, sortCode]() mutable { return buildProductIndex(std::move(products), sortCode); },
        [this](ProductIndex index) { applyIndex(std::move(index)); });
}

void ProductPage::applyIndex(ProductIndex index)
{
    m_model->setIndex(std::move(index));
    // The subtitle counts all loaded products and the low ones, regardless of the current filters.
    m_header->setSubtitle(productCountsText(m_model->productIndex()));
    refreshFilters();
    refreshArea();
}

void ProductPage::refreshFilters()
{
    const ProductIndex& index = m_model->productIndex();
    m_category->clear();
    m_category->addItem(tx(QStringLiteral("Semua kategori"), QStringLiteral("All categories")), QString());
    for (const QString& category : index.categories)
        m_category->addItem(category, category);
    // A category filter that no loaded product has any more maps to "", whose item is index 0;
    // findData's -1 also falls back to index 0.
    m_category->setCurrentIndex(std::max(0, m_category->findData(shownCategory(index, m_categoryFilter))));

    m_stock->clear();
    m_stock->addItem(tx(QStringLiteral("Semua stok"), QStringLiteral("All stock")), stockFilter::kAll);
    m_stock->addItem(tx(QStringLiteral("Stok tersedia"), QStringLiteral("In Stock")), stockFilter::kAvailable);
    m_stock->addItem(tx(QStringLiteral("Stok menipis"), QStringLiteral("Low Stock")), stockFilter::kLow);
    m_stock->addItem(tx(QStringLiteral("Stok habis"), QStringLiteral("Out of Stock")), stockFilter::kEmpty);
    m_stock->setCurrentIndex(std::max(0, m_stock->findData(m_stockFilter)));
    // The reset button shows only while a category or stock filter is set.
    m_reset->setVisible(!m_categoryFilter.isEmpty() || !m_stockFilter.isEmpty());
}

void ProductPage::setCategoryFilter(const QString& category)
{
    // The page keeps its own copy of the filter so refreshFilters can select it again after it
    // rebuilds the dropdown.
    m_categoryFilter = category;
    m_model->setCategory(category);
    refreshFilters();
    refreshArea();
}

void ProductPage::setStockFilter(const QString& filter)
{
    m_stockFilter = filter;
    m_model->setStockFilter(filter);
    refreshFilters();
    refreshArea();
}

void ProductPage::resetFilters()
{
    m_categoryFilter.clear();
    m_stockFilter.clear();
    m_model->setCategory(QString());
    m_model->setStockFilter(QString());
    refreshFilters();
    refreshArea();
}

void ProductPage::refreshArea()
{
    const QStringList visibleIds = m_model->visibleIds();
    // Loading until the list is read and, when it is indexed on the pool, until its index is there.
    const bool loading =
        m_model->productIndex().products.isEmpty() &&
        (m_workspace.data().listsLoading.contains(listPage::kProducts) || !m_indexedProducts.isEmpty());
    m_countLine->setCountText(loading ? loadingCountText()
                                      : listCountText(listPage::kProducts, visibleIds.size(),
                                                      m_model->productIndex().products.size(), m_model->query()));
    m_bulkBar->setSelectionState(visibleIds, m_model->selection());
    // With an empty index, the page shows loading while the workspace still reads the list or a
    // non-empty list waits for its index; a read list that is empty shows "no products" with an
    // add action only for those who may create products.
    if (loading) {
        m_empty->showLoading();
    } else if (m_model->productIndex().products.isEmpty()) {
        m_empty->setContent(tx(QStringLiteral("Belum ada produk"), QStringLiteral("No products yet")),
                            tx(QStringLiteral("Tambahkan produk pertama untuk mulai mencatat stok dan penjualan."),
                               QStringLiteral("Add the first product to start recording stock and sales.")),
                            m_workspace.canCreateProducts()
                                ? tx(QStringLiteral("Tambah produk"), QStringLiteral("Add product"))
                                : QString());
    } else {
        // Products exist but none pass the search and filters.
        m_empty->setContent(tx(QStringLiteral("Produk tidak ditemukan"), QStringLiteral("No products found")),
                            tx(QStringLiteral("Coba nama, SKU, atau barcode lain."),
                               QStringLiteral("Try another name, SKU or barcode.")));
    }
    arrangeArea();
}

QWidget* ProductPage::shownArea() const
{
    return m_area->currentWidget();
}

void ProductPage::arrangeArea()
{
    // With no visible rows, the empty collection shows whatever refreshArea put in it.
    if (m_model->rowCount() == 0) {
        m_area->setCurrentWidget(m_empty);
        return;
    }
    const bool listMode = m_workspace.showsListView(listPage::kProducts);
    const int width = m_area->width();
    // The table needs list mode and enough width; narrower list mode falls back to compact cards.
    if (listMode && width >= kTableFrom) {
        m_area->setCurrentWidget(m_table);
        layoutTable();
        return;
    }
    const bool tiles = !listMode;
    m_area->setCurrentWidget(m_cards);
    // Laying out 100,000 cards takes long: only a new arrangement or a reset model is laid out again.
    const CardsArrangement arrangement{tiles, width};
    if (m_cardsLaidOut == arrangement)
        return;
    m_cardsLaidOut = arrangement;
    m_cardDelegate->setTileMode(tiles);
    m_cards->setViewMode(tiles ? QListView::IconMode : QListView::ListMode);
    m_cards->setFlow(tiles ? QListView::LeftToRight : QListView::TopToBottom);
    m_cards->setWrapping(tiles);
    m_cards->setSpacing(0);
    if (tiles) {
        // The scroll bar's room and a few pixels the view keeps for itself.
        const int room = std::max(1, width - m_cards->verticalScrollBar()->sizeHint().width() - 16);
        const int step = ProductCardDelegate::kTileMaxWidth + ProductCardDelegate::kTileGap;
        // columns is the ceiling of (room + gap) / step, so tiles shrink below their maximum
        // instead of leaving a wide gap. Taking a maximum of 200 and a gap of 10 as an example, a
        // room of 630 gives ceil(640 / 210) = 4 columns and tileWidth 640 / 4 - 10 = 150.
        const int columns = std::max(1, (room + ProductCardDelegate::kTileGap + step - 1) / step);
        const int tileWidth = (room + ProductCardDelegate::kTileGap) / columns - ProductCardDelegate::kTileGap;
        m_cardDelegate->setTileWidth(std::min(tileWidth, int(ProductCardDelegate::kTileMaxWidth)));
        m_cards->setGridSize(QSize(tileWidth + ProductCardDelegate::kTileGap,
                                   ProductCardDelegate::kTileHeight + ProductCardDelegate::kTileGap));
    } else {
        // An empty grid size lets list mode use each card's own size.
        m_cards->setGridSize(QSize());
    }
    // A hidden view lays itself out when it is shown.
    if (m_cards->isVisible())
        m_cards->doItemsLayout();
}

void ProductPage::layoutTable()
{
    const int available = m_area->width();
    // The viewport's width excludes the vertical scroll bar, which gives the row width the layout
    // needs.
    const ProductTableLayout layout = productTableLayout(available, m_table->viewport()->width());
    m_table->setColumnHidden(kBarcodeColumn, !layout.wide);
    for (int column = 0; column < kProductColumnCount; ++column) {
        // The barcode column's 0 width is not applied while it is hidden.
        if (column != kBarcodeColumn || layout.wide)
            m_table->setColumnWidth(column, layout.columnWidths.at(column));
    }
}

bool ProductPage::hasRowMenus() const
{
    // Row menus need the right to manage operations; the click handler, both delegates and
    // showRowMenu all go through this.
    return m_workspace.canManageOperations();
}

void ProductPage::rebuildMoreMenu()
{
    m_moreMenu->clear();
    for (const ProductMenuEntry& entry :
         moreMenuEntries(m_workspace.canManageOperations(), m_workspace.canApproveShifts())) {
        QAction* action = m_moreMenu->addAction(escapeMnemonic(entry.label));
        action->setData(entry.key);
        action->setObjectName(QStringLiteral("productMore_") + entry.key);
    }
}

const Product* ProductPage::productWithId(const QString& id) const
{
    // The scan covers all loaded products, not only the visible ones. The pointer points into the
    // model's index and is valid only until the next setIndex.
    for (const Product& product : m_model->productIndex().products) {
        if (product.id == id)
            return &product;
    }
    return nullptr;
}

QMenu* ProductPage::rowMenuFor(const Product& product)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("productRowMenu"));
    // Each popup builds a new menu, so deleting it on close keeps old menus from piling up under
    // the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The compact menu is used only for cards in list mode, not for tiles or the table.
    const bool compact = m_area->currentWidget() == m_cards && !m_cardDelegate->tileMode();
    for (const ProductMenuEntry& entry : rowMenuEntries(compact)) {
        QAction* action = menu->addAction(escapeMnemonic(entry.label));
        action->setObjectName(QStringLiteral("productRow_") + entry.key);
        const QString key = entry.key;
        // The product is captured by value, so the entry still works if the index is replaced
        // while the menu is open.
        connect(action, &QAction::triggered, this, [this, key, product] {
            runAction(QStringLiteral("run a product's menu entry"),
                      runRowMenuEntry(m_workspace, m_actions, window(), key, product));
        });
    }
    return menu;
}

void ProductPage::showRowMenu(const QString& productId, const QPoint& globalPosition)
{
    const Product* product = productWithId(productId);
    // The permission is checked again here, because the card delegate asks for menus directly.
    if (!product || !hasRowMenus())
        return;
    rowMenuFor(*product)->popup(globalPosition);
}

void ProductPage::startDetails(const QString& productId)
{
    const Product* product = productWithId(productId);
    // An id that no loaded product has does nothing.
    if (product)
        runAction(QStringLiteral("show a product's details"), openDetails(*product));
}

QCoro::Task<> ProductPage::openDetails(Product product)
{
    auto showing = showProductDetails(m_workspace, m_actions, window(), std::move(product));
    // Awaiting keeps this task running until the details and any product dialog opened from them
    // are closed.
    co_await std::move(showing);
}

void ProductPage::addProduct()
{
    // The empty state's add action also comes here, so the permission is checked again and not
    // only through the header button's enabled state.
    if (!m_workspace.canCreateProducts())
        return;
    // The lambda is called at once, and workspace and actions are passed as parameters because a
    // coroutine lambda's captures live in the temporary lambda object, which is destroyed at the
    // end of this expression.
    runAction(QStringLiteral("add a product"), [](Workspace& workspace, ShellActions& actions) -> QCoro::Task<> {
        auto adding = runProductDialog(workspace, actions, std::nullopt);
        co_await std::move(adding);
    }(m_workspace, m_actions));
}

void ProductPage::retranslate()
{
    m_header->setTitle(tx(QStringLiteral("Daftar Produk"), QStringLiteral("Products")));
    m_moreButton->setText(tx(QStringLiteral("Lainnya"), QStringLiteral("More")));
    m_moreButton->setToolTip(QStringLiteral("Tindakan produk dan stok lainnya"));
    m_reset->setText(tx(QStringLiteral("Reset filter"), QStringLiteral("Reset Filters")));
    // The menu and the filter choices are rebuilt so their labels follow the language.
    rebuildMoreMenu();
    refreshFilters();
}

void ProductPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // A language change forgets the card arrangement so the cards are laid out again with the
        // new text.
        m_cardsLaidOut.reset();
        refreshArea();
    }
}

void ProductPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeArea();
}

bool ProductPage::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes of the area and of the table's viewport both rearrange the area; the event then
    // passes on unchanged.
    if (event->type() == QEvent::Resize && (watched == m_area || watched == m_table->viewport()))
        arrangeArea();
    return QWidget::eventFilter(watched, event);
}

}  // namespace tessaly

#include "moc_product_page.cpp"
