/*
 * Lays out the till page: a product column (product pane over a cart bar) beside the cart pane,
 * and routes the panes' signals to cart actions and to dialogs run as coroutines through
 * runAction. Each Workspace change calls refresh, which refreshes both panes, rewrites the cart
 * bar and then calls arrange. resizeEvent only recomputes the narrow flag before calling arrange.
 * arrange decides from that flag and the workspace's narrowCartShown which parts are visible.
 * After most interactions the focus goes back to the product search field, so the next scan lands
 * there.
 */
#include "pages/selling/pos_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/text_format.h"
#include "data/documents/receipt_service.h"
#include "pages/selling/cart_actions.h"
#include "pages/selling/cart_dialogs.h"
#include "pages/selling/cart_pane.h"
#include "pages/selling/checkout_run.h"
#include "pages/selling/pos_product_pane.h"
#include "pages/selling/product_dialog.h"
#include "ui/icons/icon.h"
#include "ui/lists/list_search_field.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

const int kCartBarHeight = 76;
const int kProductsPageNumber = 1;

// The wide layout's cart width is 38% of the page, held between 380 and 480 pixels. At 1000 pixels
// that gives 380, at 1200 it gives 456, and from 1264 pixels on it stays at 480.
int cartPaneWidth(int pageWidth)
{
    return std::max(380, std::min(480, int(0.38 * pageWidth)));
}

}  // namespace

// m_cart is made in the initializer list because the cart pane built below takes it by reference.
PosPage::PosPage(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_actions(actions), m_cart(new CartActions(workspace, actions, this))
{
    setObjectName(QStringLiteral("posPage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_productColumn = new QWidget;
    auto* column = new QVBoxLayout(m_productColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_products = new PosProductPane(workspace);
    column->addWidget(m_products, 1);
    m_cartBar = new QPushButton;
    m_cartBar->setObjectName(QStringLiteral("cartBar"));
    m_cartBar->setFixedHeight(kCartBarHeight);
    m_cartBar->setIcon(iconNamed(QStringLiteral("shopping_bag"), Qt::white));
    m_cartBar->setIconSize(QSize(24, 24));
    theme::setRole(m_cartBar, "primary");
    column->addWidget(m_cartBar);
    row->addWidget(m_productColumn, 1);

    m_cartPane = new CartPane(workspace, *m_cart);
    row->addWidget(m_cartPane);

    // A keystroke and Enter both go to searchChanged. A barcode is taken as soon as it is typed,
    // and it is taken again if Enter is pressed while it is still in the field.
    connect(m_products, &PosProductPane::searchEdited, this, &PosPage::searchChanged);
    connect(m_products, &PosProductPane::searchSubmitted, this, &PosPage::searchChanged);
    // A chosen product is added to the cart, then the focus returns to the search field for the
    // next scan.
    connect(m_products, &PosProductPane::productChosen, this, [this](const Product& product) {
        m_cart->addToCart(product);
        focusSearch();
    });
    connect(m_products, &PosProductPane::addProductRequested, this,
            [this] { runAction(QStringLiteral("add a first product"), addFirstProduct()); });
    // The cart bar and the cart pane's back button only flip narrowCartShown in the workspace.
    // arrange reads that flag when it decides what to show.
    connect(m_cartBar, &QPushButton::clicked, this,
            [this] { m_workspace.update([](WorkspaceData& data) { data.selling.narrowCartShown = true; }); });
    connect(m_cartPane, &CartPane::backRequested, this, [this] {
        m_workspace.update([](WorkspaceData& data) { data.selling.narrowCartShown = false; });
        focusSearch();
    });
    connect(m_cartPane, &CartPane::cancelRequested, this,
            [this] { runAction(QStringLiteral("clear the cart"), cancelCart()); });
    connect(m_cartPane, &CartPane::quantityRequested, this,
            [this](const CartItem& line) { runAction(QStringLiteral("correct a quantity"), editQuantity(line)); });
    // The cart pane's request is forwarded as this page's own signal, and the page handles that
    // signal itself. Whatever emits checkoutRequested therefore starts the same checkout.
    connect(m_cartPane, &CartPane::checkoutRequested, this, &PosPage::checkoutRequested);
    connect(this, &PosPage::checkoutRequested, this, [this] {
        runAction(QStringLiteral("check out"),
                  checkoutOverWindow(m_workspace, m_actions, window(), [page = QPointer(this)] {
                      if (page)
                          page->focusSearch();
                  }));
    });
    connect(m_cartPane, &CartPane::interactionDone, this, &PosPage::focusSearch);
    connect(&workspace, &Workspace::changed, this, &PosPage::refresh);

    // Run once here so the panes and the cart bar show the current cart before any change arrives.
    refresh();
}

void PosPage::refresh()
{
    m_products->refresh();
    m_cartPane->refresh();
    const Cart& cart = m_workspace.cart();
    // The bar carries the item count and the total, so the narrow layout still shows both while
    // the cart itself is hidden.
    m_cartBar->setText(QStringLiteral("Keranjang (") + quantityText(cart.totalItems()) + QStringLiteral(")   ") +
                       ReceiptService::money(cart.total()));
    arrange();
}

void PosPage::arrange()
{
    // The cart can be open only in the narrow layout; the stored flag is ignored when wide. Wide
    // shows products and cart side by side with no bar. Narrow with the cart closed shows products
    // and the bar. Narrow with the cart open shows the cart alone.
    const bool cartOpen = m_narrow && m_workspace.data().selling.narrowCartShown;
    m_products->setNarrow(m_narrow);
    m_cartPane->setNarrow(m_narrow);
    m_productColumn->setVisible(!cartOpen);
    m_cartBar->setVisible(m_narrow && !cartOpen);
    m_cartPane->setVisible(!m_narrow || cartOpen);
    // The narrow branch lifts the fixed width that the wide branch sets, so the cart can fill the
    // page.
    if (m_narrow) {
        m_cartPane->setMinimumWidth(0);
        m_cartPane->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_cartPane->setFixedWidth(cartPaneWidth(width()));
    }
}

void PosPage::searchChanged(const QString& text)
{
    // The trimmed text is checked against the known barcodes, while scan receives the text as
    // typed. On a match, the field is cleared afterwards only if it still exists; any other text
    // filters the products.
    if (m_products->hasBarcode(text.trimmed())) {
        const QPointer<ListSearchField> field = m_products->searchField();
        runAction(QStringLiteral("take a barcode"), m_cart->scan(text, [field] {
            if (field)
                field->clear();
        }));
        return;
    }
    m_products->filter(text);
}

void PosPage::focusSearch()
{
    m_products->searchField()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> PosPage::editQuantity(CartItem line)
{
    // The page can be destroyed while the dialog is open, so the QPointer is checked after the
    // co_await before any member is touched. The optional value goes to applyQuantity unchanged.
    const QPointer<PosPage> self(this);
    auto asking = runQuantityDialog(window(), line);
    const std::optional<double> value = co_await std::move(asking);
    if (!self)
        co_return;
    m_cart->applyQuantity(line, value);
    focusSearch();
}

QCoro::Task<> PosPage::cancelCart()
{
    // Nothing is asked for an empty cart. Once the dialog closes, focus returns to the search
    // field whether or not the clearing was confirmed, and before the clearing starts.
    const Cart& cart = m_workspace.cart();
    if (cart.isEmpty())
        co_return;
    const QPointer<PosPage> self(this);
    auto asking = runCancelCartDialog(window(), cart.totalItems(), cart.total());
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    focusSearch();
    if (!confirmed)
        co_return;
    auto clearing = m_cart->clearCart();
    co_await std::move(clearing);
}

QCoro::Task<> PosPage::addFirstProduct()
{
    // Switches to the products page, then opens the product dialog with no existing product.
    m_actions.openPage(kProductsPageNumber);
    auto adding = runProductDialog(m_workspace, m_actions, std::nullopt);
    co_await std::move(adding);
}

void PosPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // m_narrow is recomputed only here, so the layout switches at kNarrowBelow: 959 pixels is
    // narrow, 960 is wide.
    m_narrow = width() < kNarrowBelow;
    arrange();
}

void PosPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the page is shown, the search field takes the focus.
    focusSearch();
}

}  // namespace tessaly

#include "moc_pos_page.cpp"
