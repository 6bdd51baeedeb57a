/*
 * Builds the till's product side: a search field with a hint, a scrolling row of category chips, a
 * count line with sort and view controls, and a stack showing either the product view or an empty
 * state. refresh reads products, sort and view mode from the workspace. When the list object
 * changes, it has m_indexing build a new index, which applyIndex installs before rebuilding the
 * chips. Model resets drive updateState, which sets the count text and picks the stack's page.
 * relayoutGrid switches between list and grid and sizes the tiles. The viewport's resizes and
 * clicks come through eventFilter.
 */
#include "pages/selling/pos_product_pane.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "pages/selling/pos_product_delegate.h"
#include "pages/selling/pos_product_model.h"
#include "ui/lists/empty_collection.h"
#include "ui/lists/list_count_line.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/list_search_field.h"
#include "ui/mnemonic.h"
#include "ui/photo_preview.h"
#include "ui/product_image.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

const int kChipRowHeight = 48;
const int kGridMargin = 16;
const int kMaxTileWidth = 320;
const int kWideTileHeight = 178;
const int kNarrowTileHeight = 168;
// Grid tile heights before the gap is added: at least 178 wide or 168 narrow, at most 300.
const int kMostTileHeight = 300;
// Tiles the grid places in one pass: a few milliseconds' work.
const int kTilesPlacedAtOnce = 4096;

}  // namespace

PosProductPane::PosProductPane(Workspace& workspace, QWidget* parent) : QWidget(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("posProductPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 0);
    column->setSpacing(theme::kGrid);

    m_search = new ListSearchField(QString());
    m_search->setObjectName(QStringLiteral("posSearch"));
    column->addWidget(m_search);
    m_searchHint = new QLabel;
    m_searchHint->setObjectName(QStringLiteral("posSearchHint"));
    theme::setRole(m_searchHint, "muted");
    column->addWidget(m_searchHint);
    // Each keystroke emits searchEdited with the text. Enter emits searchSubmitted with the
    // current text, so the page can take a barcode again.
    connect(m_search, &QLineEdit::textChanged, this, &PosProductPane::searchEdited);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Q_EMIT searchSubmitted(m_search->text()); });

    auto* chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("posCategoryScroll"));
    chipScroll->setFixedHeight(kChipRowHeight);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The chip row is resized to the scroll area, and scrolls sideways once the chips outgrow it.
    chipScroll->setWidgetResizable(true);
    m_chips = new QWidget;
    m_chips->setAutoFillBackground(false);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 4, 0, 4);
    m_chipRow->setSpacing(theme::kGrid);
    chipScroll->setWidget(m_chips);
    chipScroll->viewport()->setAutoFillBackground(false);
    column->addWidget(chipScroll);
    m_chipGroup = new QButtonGroup(this);
    m_chipGroup->setExclusive(true);

    m_countLine = new ListCountLine;
    m_countLine->setObjectName(QStringLiteral("posCountLine"));
    column->addWidget(m_countLine);
    // Sort and view choices are only stored in the workspace here. refresh applies them when it
    // next runs.
    connect(m_countLine, &ListCountLine::sortChosen, this,
            [this](const QString& code) { m_workspace.setListSort(listPage::kPos, code); });
    connect(m_countLine, &ListCountLine::listModeChosen, this,
            [this](bool listMode) { m_workspace.setListView(listPage::kPos, listMode); });

    m_stack = new QStackedWidget;
    m_model = new PosProductModel(this);
    m_delegate = new PosProductDelegate(this);
    m_view = new QListView;
    m_view->setObjectName(QStringLiteral("posProducts"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // Uniform sizes let the view ask for one size hint for every item, which matches the
    // delegate's single tile size.
    m_view->setUniformItemSizes(true);
    m_view->setMovement(QListView::Static);
    m_view->setResizeMode(QListView::Adjust);
    // The grid places every tile; a hundred thousand at once would hold the window up, so they are placed a batch
    // per pass of the event loop (the first batch at once).
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(kTilesPlacedAtOnce);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No selection and no editing: a product is chosen by activation or by the release handling in
    // eventFilter.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->viewport()->setAutoFillBackground(false);
    // The viewport's events are watched for its resizes and for left-button releases.
    m_view->viewport()->installEventFilter(this);
    // Keyboard activation lands here. Products without stock are ignored, as in itemClicked.
    connect(m_view, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid() && m_model->productAt(index.row()).stock > 0)
            Q_EMIT productChosen(m_model->productAt(index.row()));
    });
    m_viewHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(m_viewHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_view);
    m_stack->addWidget(m_viewHolder);
    m_empty = new EmptyCollection;
    m_empty->setObjectName(QStringLiteral("posEmpty"));
    connect(m_empty, &EmptyCollection::actionRequested, this, &PosProductPane::addProductRequested);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
    // Each model reset (refilter) updates the count line and the empty state.
    connect(m_model, &QAbstractItemModel::modelReset, this, &PosProductPane::updateState);

    retranslate();
    refresh();
}

void PosProductPane::refresh()
{
    const QList<Product>& products = m_workspace.data().productList;
    const QString sortCode = m_workspace.listSort(listPage::kPos);
    // The list is replaced whole on every reload: the same data means the same products.
    if (products.constData() != m_loaded.constData() || products.size() != m_loaded.size() || m_loaded.isEmpty()) {
        m_loaded = products;
        // The lambda owns its copy of the list and the sort code, so the build reads no workspace
        // state later. Its result reaches applyIndex.
        m_indexing.makeThenApply(
            this, products.size() <= kIndexInPlaceLimit, QStringLiteral("index the till's products"),
            [products, sortCode]() mutable { return buildPosProductIndex(std::move(products), sortCode); },
            [this](PosProductIndex index) { applyIndex(std::move(index)); });
    }
    const bool listMode = m_workspace.showsListView(listPage::kPos);
    m_countLine->setListMode(listMode);
    m_countLine->setSortCode(sortCode);
    // The model gets the sort code too, and refilters only if it changed.
    m_model->setSortCode(sortCode);
    // The grid is re-laid only when the view mode actually changes.
    if (listMode != m_listMode) {
        m_listMode = listMode;
        relayoutGrid();
    }
    updateState();
}

bool PosProductPane::hasBarcode(const QString& barcode) const
{
    const QList<Product>& products = m_workspace.data().productList;
    // The model answers only when it holds the very list the workspace holds, same data pointer
    // and size. Otherwise a linear scan answers. Both paths reject an empty barcode: the index
    // stores no empty ones, and the scan checks for it.
    if (products.constData() == m_model->products().constData() && products.size() == m_model->products().size())
        return m_model->hasBarcode(barcode);
    // Until the index of a new list is made on the pool, the list itself answers.
    return !barcode.isEmpty() && std::any_of(products.cbegin(), products.cend(),
                                             [&barcode](const Product& product) { return product.barcode == barcode; });
}

void PosProductPane::applyIndex(PosProductIndex index)
{
    m_model->setIndex(std::move(index));
    rebuildChips();
}

void PosProductPane::filter(const QString& text)
{
    m_model->setQuery(text);
}

void PosProductPane::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    relayoutGrid();
}

void PosProductPane::rebuildChips()
{
    // The chips are kept when the categories are unchanged and the group still holds one chip per
    // category plus the "all" chip.
    if (m_model->categories() == m_shownCategories && m_chipGroup->buttons().size() == m_shownCategories.size() + 1)
        return;
    m_shownCategories = m_model->categories();
    // Old chips are deleted with their group entries. Then every layout item, the trailing stretch
    // included, is taken out before the row is rebuilt.
    for (QAbstractButton* chip : m_chipGroup->buttons()) {
        m_chipGroup->removeButton(chip);
        delete chip;
    }
    while (QLayoutItem* item = m_chipRow->takeAt(0))
        delete item;
    const auto addChip = [this](const QString& category, const QString& name) {
        auto* chip = new QPushButton;
        chip->setObjectName(name);
        chip->setCheckable(true);
        chip->setFixedHeight(kChipRowHeight - 12);
        chip->setProperty("category", category);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 0 12px; min-height: 0; "
                           "background: white; }"
                           "QPushButton:checked { background: #DCE6F7; border-color: %2; font-weight: 600; }")
                .arg(theme::kBorder.name(), theme::kPrimary.name()));
        // A new chip starts checked if its category is the chosen one. The "all" chip carries the
        // empty category, so it is checked when none is chosen.
        chip->setChecked(category == m_category);
        m_chipGroup->addButton(chip);
        m_chipRow->addWidget(chip);
        // A click stores the category in the pane and the model, re-checks every chip by its
        // category property, and returns focus to the search field for the next scan.
        connect(chip, &QPushButton::clicked, this, [this, category] {
            m_category = category;
            m_model->setCategory(category);
            for (QAbstractButton* other : m_chipGroup->buttons())
                other->setChecked(other->property("category").toString() == m_category);
            m_search->setFocus();
        });
    };
    // The "all" chip comes first, then one chip per category in the model's order, then a stretch
    // that keeps the chips to the left.
    addChip(QString(), QStringLiteral("posCategoryAll"));
    for (const QString& category : std::as_const(m_shownCategories))
        addChip(category, QStringLiteral("posCategory_") + category);
    m_chipRow->addStretch();
    // Chips are created without text; retranslate gives them their labels.
    retranslate();
}

void PosProductPane::updateState()
{
    // The view counts as loading when the model has no products and either the product list is
    // still being read or a loaded list has not reached the model yet. For example, with 5000
    // products loaded but their index not yet applied, totalCount is 0 and m_loaded is not empty,
    // so the count line reads as loading.
    const qsizetype shown = m_model->rowCount();
    // Loading until the list is read and, when it is indexed on the pool, until its index is there.
    const bool loading = m_model->totalCount() == 0 &&
                         (m_workspace.data().listsLoading.contains(listPage::kProducts) || !m_loaded.isEmpty());
    m_countLine->setCountText(loading ? loadingCountText()
                                      : listCountText(listPage::kPos, shown, m_model->totalCount(), m_search->text()));
    // Any visible product shows the view, whatever else is true.
    if (shown > 0) {
        m_stack->setCurrentWidget(m_viewHolder);
        return;
    }
    if (loading) {
        m_empty->showLoading();
    } else if (m_model->totalCount() == 0) {
        // An empty catalogue offers the add-product action only when canAccessPage(1) holds;
        // otherwise the action text is empty.
        m_empty->setContent(
            QStringLiteral("Belum ada produk"), QStringLiteral("Tambahkan produk untuk mulai berjualan."),
            m_workspace.canAccessPage(1) ? tx(QStringLiteral("Tambah produk"), QStringLiteral("Add product"))
                                         : QString());
    } else {
        // Products exist, but none passes the search text or the chosen category.
        m_empty->setContent(QStringLiteral("Produk tidak ditemukan"), QStringLiteral("Coba nama atau barcode lain."));
    }
    m_stack->setCurrentWidget(m_empty);
}

void PosProductPane::relayoutGrid()
{
    m_delegate->setListMode(m_listMode);
    if (m_listMode) {
        // List mode drops the grid size and the holder's margins, so rows span the full width.
        m_view->setViewMode(QListView::ListMode);
        m_view->setGridSize(QSize());
        m_view->setSpacing(0);
        m_viewHolder->layout()->setContentsMargins(0, 0, 0, 0);
    } else {
        m_view->setViewMode(QListView::IconMode);
        m_view->setMovement(QListView::Static);
        m_view->setWrapping(true);
        m_view->setFlow(QListView::LeftToRight);
        m_view->setSpacing(0);
        const int gap = PosProductDelegate::kTileGap;
        // Half a gap lies inside each cell, so the holder's margin is the grid margin less that
        // half: 16 − 6 = 10 px on the top, left and bottom, and none on the right.
        const int margin = kGridMargin - gap / 2;
        m_viewHolder->layout()->setContentsMargins(margin, margin, 0, margin);
        const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The width left for cells is the view's width less both margins and a scroll bar's width,
        // but at least 160.
        const int available = std::max(160, m_view->width() - 2 * margin - scrollBar);
        // The fewest columns whose tiles are at most kMaxTileWidth wide.
        const int cellMost = kMaxTileWidth + gap;
        // For example, with 1000 px available, cellMost is 332, so columns = ceil(1000 / 332) = 4
        // and each cell is 250 px, a 238 px card inside the gaps. The narrow layout always uses
        // one column.
        const int columns = m_narrow ? 1 : std::max(1, (available + cellMost - 1) / cellMost);
        const int cellWidth = available / columns;
        // Taller when the interface's text needs more room (its text scale), within the tiles' largest height.
        const int height = std::clamp(PosProductDelegate::tileContentHeight(m_view->font()),
                                      m_narrow ? kNarrowTileHeight : kWideTileHeight, kMostTileHeight) +
                           gap;
        // The delegate and the view get the same size, so painting and placement agree.
        m_delegate->setTileSize(QSize(cellWidth, height));
        m_view->setGridSize(QSize(cellWidth, height));
    }
    // Places the items again right away with the new mode and sizes.
    m_view->doItemsLayout();
}

void PosProductPane::itemClicked(const QModelIndex& index, const QPoint& position)
{
    const Product& product = m_model->productAt(index.row());
    const QRect item = m_view->visualRect(index);
    // A click on a product's picture opens the photo preview instead of adding the product, even
    // when it is out of stock. Without a picture, the picture area adds the product like the rest
    // of the item.
    if (hasProductPicture(product) && m_delegate->imageRect(item).contains(position)) {
        showPhotoPreview(this, product.imagePath, QStringLiteral("Foto ") + product.name);
        return;
    }
    // Elsewhere on the item, only a product in stock is chosen.
    if (product.stock > 0)
        Q_EMIT productChosen(product);
}

bool PosProductPane::eventFilter(QObject* watched, QEvent* event)
{
    // The view learns its width last (when its page of the stack is shown, when a scroll bar comes or goes):
    // the columns follow it.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize && !m_listMode)
        relayoutGrid();
    // A left-button release on an item is handled here and consumed, so the view's own release
    // handling does not run for it. Other buttons, and releases on empty space, pass through.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        // The position is in viewport coordinates, the same ones indexAt and visualRect use.
        const QPoint position = release->position().toPoint();
        const QModelIndex index = m_view->indexAt(position);
        if (release->button() == Qt::LeftButton && index.isValid()) {
            itemClicked(index, position);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PosProductPane::changeEvent(QEvent* event)
{
    // Texts are set again when the language changes, before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PosProductPane::retranslate()
{
    m_search->setPlaceholderText(QStringLiteral("Cari nama barang atau scan barcode"));
    m_searchHint->setText(QStringLiteral("Nama menyaring daftar; barcode langsung masuk keranjang"));
    for (QAbstractButton* chip : m_chipGroup->buttons()) {
        const QString category = chip->property("category").toString();
        // The empty category labels the "all" chip. Every other chip shows its category's text
        // through escapeMnemonic.
        chip->setText(category.isEmpty() ? tx(QStringLiteral("Semua kategori"), QStringLiteral("All categories"))
                                         : escapeMnemonic(category));
    }
    // Also rewrites the count line and the empty state, whose texts are set in updateState.
    updateState();
}

}  // namespace tessaly

#include "moc_pos_product_pane.cpp"
