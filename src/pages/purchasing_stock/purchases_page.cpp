/*
 * Shows the purchases page: a header whose add action records a direct purchase, a search field, a
 * row of purchasing tools and a card list of purchases. The workspace's changed signal drives
 * refresh, which reloads the model only when the purchase or supplier list changed, then applies
 * the user's rights to the tools and to returns. Each search keystroke refilters the model and
 * switches between the list and an empty notice. Card clicks and the view's activation open the
 * detail or the return dialog for a model row, each started as a coroutine through runAction.
 */
#include "pages/purchasing_stock/purchases_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/text_format.h"
#include "pages/purchasing_stock/local_purchase_order_drafts.h"
#include "pages/purchasing_stock/purchase_approval_rules.h"
#include "pages/purchasing_stock/purchase_card_delegate.h"
#include "pages/purchasing_stock/purchase_dialog.h"
#include "pages/purchasing_stock/purchase_list_model.h"
#include "pages/purchasing_stock/purchase_order_desk.h"
#include "pages/purchasing_stock/purchase_recommendations.h"
#include "pages/purchasing_stock/purchase_return_dialog.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/page_header.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// The button gets no text here; retranslate sets it, so a language change can relabel it.
QPushButton* actionButton(const QString& objectName, const QString& icon, const char* role)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setIcon(iconNamed(icon, theme::kPrimary));
    button->setMinimumHeight(40);
    theme::setRole(button, role);
    return button;
}

}  // namespace

PurchasesPage::PurchasesPage(Workspace& workspace, ShellActions& actions, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_actions(actions)
{
    setObjectName(QStringLiteral("purchasesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 0);
    layout->setSpacing(2 * theme::kGrid);

    // The subtitle stays empty until refresh fills it with the count and outstanding total.
    m_header = new PageHeader(QStringLiteral("Pembelian & Penerimaan Stok"), QString());
    connect(m_header, &PageHeader::addRequested, this, [this] {
        runAction(QStringLiteral("record a purchase"),
                  runPurchaseDialog(m_workspace, m_actions, this, PurchaseDialogUse::DirectPurchase));
    });
    layout->addWidget(m_header);

    m_search = new ListSearchField(QStringLiteral("Cari nomor, pemasok, cabang, atau status pembelian"));
    m_search->setObjectName(QStringLiteral("purchaseSearch"));
    layout->addWidget(m_search);

    auto* actionRow = new QWidget;
    auto* flow = new FlowLayout(theme::kGrid, actionRow);
    m_createOrder = actionButton(QStringLiteral("createPurchaseOrder"), QStringLiteral("note_add"), "outlined");
    m_recommendations = actionButton(QStringLiteral("purchaseRecommendations"), QStringLiteral("insights"), "outlined");
    m_orderDesk = actionButton(QStringLiteral("purchaseOrderDesk"), QStringLiteral("checklist"), "tonal");
    m_localDrafts = actionButton(QStringLiteral("localPurchaseOrderDrafts"), QStringLiteral("outbox"), "outlined");
    // The settings button opens its menu on press; retranslate finds the approval action through
    // actions().first(), so it must stay the menu's first action.
    m_settings = new QToolButton;
    m_settings->setObjectName(QStringLiteral("purchaseSettings"));
    m_settings->setIcon(iconNamed(QStringLiteral("more_vert"), theme::kText));
    m_settings->setFixedSize(40, 40);
    m_settings->setAutoRaise(true);
    m_settings->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_settings);
    menu->setObjectName(QStringLiteral("purchaseSettingsMenu"));
    QAction* approvalRules = menu->addAction(QString());
    approvalRules->setObjectName(QStringLiteral("approval-rules"));
    m_settings->setMenu(menu);
    for (QWidget* control :
         {static_cast<QWidget*>(m_createOrder), static_cast<QWidget*>(m_recommendations),
          static_cast<QWidget*>(m_orderDesk), static_cast<QWidget*>(m_localDrafts), static_cast<QWidget*>(m_settings)})
        flow->addWidget(control);
    layout->addWidget(actionRow);
    connect(m_createOrder, &QPushButton::clicked, this, [this] {
        runAction(QStringLiteral("create a purchase order"),
                  runPurchaseDialog(m_workspace, m_actions, this, PurchaseDialogUse::PurchaseOrder));
    });
    // These three tools receive a SellingContext of the workspace, the actions and this page.
    connect(m_recommendations, &QPushButton::clicked, this, [this] {
        runAction(QStringLiteral("show the purchase recommendations"),
                  showPurchaseRecommendations(SellingContext{&m_workspace, &m_actions, this}));
    });
    connect(m_orderDesk, &QPushButton::clicked, this, [this] {
        runAction(QStringLiteral("show the purchase-order desk"),
                  showPurchaseOrderDesk(SellingContext{&m_workspace, &m_actions, this}));
    });
    connect(m_localDrafts, &QPushButton::clicked, this, [this] {
        runAction(QStringLiteral("show the local purchase-order drafts"),
                  showLocalPurchaseOrderDrafts(SellingContext{&m_workspace, &m_actions, this}));
    });
    connect(approvalRules, &QAction::triggered, this, [this] {
        runAction(QStringLiteral("show the purchase approval rules"),
                  showPurchaseApprovalRules(SellingContext{&m_workspace, &m_actions, this}));
    });

    m_model = new PurchaseListModel(this);
    m_delegate = new PurchaseCardDelegate(this);
    m_view = new QListView;
    m_view->setObjectName(QStringLiteral("purchaseList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // With uniform sizes the view measures only the first card and uses its height for all, which
    // is why a compact change needs doItemsLayout.
    m_view->setUniformItemSizes(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->viewport()->setAutoFillBackground(false);
    // Resizes of the viewport reach eventFilter, which picks compact or full cards.
    m_view->viewport()->installEventFilter(this);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("purchaseListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    theme::setRole(m_empty, "muted");
    // The stack holds the list and the empty notice; showRowsOrEmpty picks which one shows.
    m_rows = new QStackedWidget;
    m_rows->addWidget(m_view);
    m_rows->addWidget(m_empty);
    layout->addWidget(m_rows, 1);

    connect(m_delegate, &PurchaseCardDelegate::detailsRequested, this, &PurchasesPage::openDetails);
    connect(m_delegate, &PurchaseCardDelegate::returnRequested, this, &PurchasesPage::openReturn);
    connect(m_view, &QListView::activated, this, [this](const QModelIndex& index) { openDetails(index.row()); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setQuery(text);
        showRowsOrEmpty();
    });
    // retranslate and refresh also run once here, so the texts and rows exist before the first
    // change signal.
    connect(&workspace, &Workspace::changed, this, &PurchasesPage::refresh);
    retranslate();
    refresh();
}

void PurchasesPage::refresh()
{
    const WorkspaceData& data = m_workspace.data();
    // The lists are replaced whole on every load, so a list of the same data is the same list.
    if (!m_filled || !data.purchaseList.isSharedWith(m_purchases) || !data.supplierList.isSharedWith(m_suppliers)) {
        // m_filled forces the first call to load even when the isSharedWith checks cannot tell the
        // page's lists apart from the workspace's.
        m_filled = true;
        m_purchases = data.purchaseList;
        m_suppliers = data.supplierList;
        m_model->setPurchases(m_purchases, m_suppliers);
        // For 12 purchases the subtitle reads "12 dokumen · utang " followed by the outstanding
        // total as formatted by formatRupiah.
        m_header->setSubtitle(QString::number(m_model->totalCount()) + QStringLiteral(" dokumen · utang ") +
                              formatRupiah(m_model->totalOutstanding()));
        showRowsOrEmpty();
    }
    // Rights are applied on every call, even when the lists are unchanged, since a workspace
    // change may alter only the user's rights.
    const bool operations = m_workspace.canManageOperations();
    for (QWidget* tool : {m_createOrder, m_recommendations, m_orderDesk, m_localDrafts})
        tool->setVisible(operations);
    m_settings->setVisible(m_workspace.canManageUsers());
    // Returns on cards follow the operations right; openReturn checks it again before opening.
    m_delegate->setReturnsAllowed(operations);
    // Repainting lets the cards show the returns setting even when no data changed.
    m_view->viewport()->update();
}

void PurchasesPage::retranslate()
{
    // Each tx pair gives the Indonesian and English text; "&&" shows one ampersand, since a single
    // "&" would mark a shortcut letter on a button.
    m_createOrder->setText(tx(QStringLiteral("Buat Purchase Order"), QStringLiteral("Create Purchase Order")));
    m_recommendations->setText(tx(QStringLiteral("Rekomendasi Pengadaan"), QStringLiteral("Purchase recommendations")));
    m_orderDesk->setText(
        tx(QStringLiteral("Persetujuan && Penerimaan PO"), QStringLiteral("PO Approval && Receiving")));
    m_localDrafts->setText(tx(QStringLiteral("Draf PO Lokal"), QStringLiteral("Local PO Drafts")));
    m_settings->setToolTip(QStringLiteral("Pengaturan pembelian"));
    m_settings->menu()->actions().first()->setText(
        tx(QStringLiteral("Atur persetujuan PO"), QStringLiteral("Configure PO Approval")));
    m_empty->setText(QStringLiteral("Pembelian tidak ditemukan. Ubah kata pencarian atau tambah pembelian."));
}

void PurchasesPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

bool PurchasesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        // A viewport narrower than kCompactBelow switches the delegate to compact cards.
        const bool compact = static_cast<QResizeEvent*>(event)->size().width() < PurchaseCardDelegate::kCompactBelow;
        // Only a change between compact and full relays out the items, so ordinary resizes cost no
        // extra measuring.
        if (compact != m_delegate->isCompact()) {
            m_delegate->setCompact(compact);
            // Every card is as high as the first: the view measures them again.
            m_view->doItemsLayout();
        }
    }
    // The event is never consumed; the viewport still handles the resize.
    return QWidget::eventFilter(watched, event);
}

void PurchasesPage::showRowsOrEmpty()
{
    // The cast gives both branches of the conditional one pointer type.
    m_rows->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget*>(m_view) : m_empty);
}

void PurchasesPage::openDetails(int row)
{
    // Rows outside the model's current range are ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    runAction(QStringLiteral("show a purchase"),
              runPurchaseDetailDialog(m_workspace, m_actions, this, m_model->purchaseAt(row)));
}

void PurchasesPage::openReturn(int row)
{
    // The operations right is checked here too, not only through the delegate's returns setting.
    if (row < 0 || row >= m_model->rowCount() || !m_workspace.canManageOperations())
        return;
    runAction(QStringLiteral("return a purchase"),
              runPurchaseReturnDialog(m_workspace, m_actions, this, m_model->purchaseAt(row)));
}

}  // namespace tessaly

#include "moc_purchases_page.cpp"
