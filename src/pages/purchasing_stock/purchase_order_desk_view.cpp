/*
 * Shows the desk's orders as a virtual list of fixed-height cards inside a scroll area. The
 * content widget is sized for all orders, but a card widget exists only for positions near the
 * visible range, placed by absolute geometry at its position times the stride. Scrolling,
 * resizing, replacing the orders and a language change all lead to buildRowsInView, which builds
 * missing cards and drops far ones; m_built maps each position to its card. Clicks leave the view
 * only as signals carrying the position, so the receiver reads the order through orders(). Busy
 * ids live apart from the cards, and Tab is routed card by card, building cards on the way.
 */
#include "pages/purchasing_stock/purchase_order_desk_view.h"

#include "pages/purchasing_stock/purchase_order_desk_rows.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

constexpr int kDeskRowHeight = 88;
// One card plus the gap below it. A card's top is its position times this, so the card at position
// 2 starts two strides down.
constexpr int kDeskRowStride = kDeskRowHeight + theme::kGrid;
// Cards built beyond the view on either side, and how far from it a built card may stay before it is dropped.
constexpr int kDeskRowsAround = 2;
// With 2 around and 30 kept, a card is built once it is within 2 positions of the view. It is
// dropped only when more than 30 positions outside, so small scrolls back and forth reuse cards.
constexpr int kDeskRowsKept = 30;

bool takesTabFocus(const QWidget* widget)
{
    // Used only for widgets outside the list when Tab leaves it: enabled, shown in its window and
    // accepting Tab.
    return widget->isEnabled() && widget->isVisibleTo(widget->window()) && (widget->focusPolicy() & Qt::TabFocus);
}

}  // namespace

PurchaseOrderDeskView::PurchaseOrderDeskView(QWidget* parent) : QScrollArea(parent), m_content(new QWidget)
{
    setObjectName(QStringLiteral("purchaseOrderDeskList"));
    setFrameShape(QFrame::NoFrame);
    // Not resizable, because fitContent sizes the content itself: the height covers every order
    // while few cards exist, and the width can exceed the viewport.
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    m_content->setObjectName(QStringLiteral("purchaseOrderDeskRows"));
    setWidget(m_content);
    // A wheel or arrow step moves a quarter of a card.
    verticalScrollBar()->setSingleStep(kDeskRowStride / 4);
    // Every scroll, by any means, builds the cards coming into view.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PurchaseOrderDeskView::buildRowsInView);
}

void PurchaseOrderDeskView::setOrders(QList<Json> orders, QSet<QString> waitingReceipts)
{
    const int scrolled = verticalScrollBar()->value();
    // The old cards belong to positions of the old list, so all of them go before the new list is
    // set.
    dropAllRows();
    m_orders = std::move(orders);
    m_waitingReceipts = std::move(waitingReceipts);
    // The content is resized before the old scroll value is restored, so the scroll bar's range
    // already fits the new list; a value beyond it is clamped, for example after the list shrank.
    // The explicit build covers the case where the value did not change and no valueChanged fired.
    fitContent();
    verticalScrollBar()->setValue(scrolled);
    buildRowsInView();
}

void PurchaseOrderDeskView::setBusy(const QString& orderId, bool busy)
{
    // buildRow reads this set, so a card built later starts in the right state; only cards already
    // built are changed here. Every built card with a matching id is updated.
    if (busy)
        m_busy.insert(orderId);
    else
        m_busy.remove(orderId);
    for (const auto& [position, row] : m_built) {
        if (row->property("orderId").toString() == orderId) {
            for (QWidget* control : controlsOf(row))
                control->setEnabled(!busy);
        }
    }
}

QFrame* PurchaseOrderDeskView::showRow(int position)
{
    if (position < 0 || position >= m_orders.size())
        return nullptr;
    QFrame* row = buildRow(position);
    // When this scrolls, the valueChanged connection also builds the cards around the new view.
    ensureWidgetVisible(row, 0, 0);
    return row;
}

void PurchaseOrderDeskView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A wider viewport widens the content and every built card; a taller one may expose positions
    // not yet built.
    fitContent();
    buildRowsInView();
}

void PurchaseOrderDeskView::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // Texts come from tx() when a card is built, so the built cards are rebuilt in the new
    // language; nothing is done when none exist.
    if (event->type() == QEvent::LanguageChange && !m_built.empty()) {
        dropAllRows();
        buildRowsInView();
    }
}

void PurchaseOrderDeskView::fitContent()
{
    // Cards are never narrower than kRowWidth, and a narrower viewport scrolls sideways. The
    // height of 3 orders is three strides less one gap, since the last card has no gap below it;
    // no orders give 0.
    const int width = std::max(viewport()->width(), kRowWidth);
    m_content->resize(width, std::max(0, int(m_orders.size()) * kDeskRowStride - theme::kGrid));
    for (const auto& [position, row] : m_built)
        row->setFixedWidth(width);
}

void PurchaseOrderDeskView::buildRowsInView()
{
    // This return also avoids clamping into the empty range from 0 to -1.
    if (m_orders.isEmpty())
        return;
    const int top = verticalScrollBar()->value();
    const int last = int(m_orders.size()) - 1;
    // Positions come from the scroll offset in whole strides. With the view 5 strides down and 3
    // strides tall, first is 3 and end is 10 (8 plus the 2 around); both are clamped to the list.
    const int first = std::clamp(top / kDeskRowStride - kDeskRowsAround, 0, last);
    const int end = std::clamp((top + viewport()->height()) / kDeskRowStride + kDeskRowsAround, 0, last);
    for (int position = first; position <= end; ++position)
        buildRow(position);
    // A far card holding the keyboard focus stays, so its focused widget is not deleted. A later
    // pass drops it once the focus has left.
    const QWidget* focused = QApplication::focusWidget();
    for (auto row = m_built.begin(); row != m_built.end();) {
        const bool far = row->first < first - kDeskRowsKept || row->first > end + kDeskRowsKept;
        // dropRow erases the map entry, so the iterator is advanced before the call.
        if (far && !(focused && row->second->isAncestorOf(focused)))
            dropRow(row++);
        else
            ++row;
    }
}

QFrame* PurchaseOrderDeskView::buildRow(int position)
{
    // Built once per position; later calls return the same card until it is dropped.
    if (const auto built = m_built.find(position); built != m_built.end())
        return built->second;
    const Json& order = m_orders.at(position);
    // The position indexes m_orders directly, so callers keep it within 0..size-1.
    const PurchaseOrderDeskRow shown = purchaseOrderDeskRow(order, m_waitingReceipts.contains(deskOrderId(order)));
    const bool busy = m_busy.contains(shown.id);

    auto* row = new QFrame(m_content);
    row->setObjectName(QStringLiteral("purchaseOrderRow"));
    // orderId lets setBusy find the card; position lets positionOf and Tab map a focused control
    // back to its order.
    row->setProperty("orderId", shown.id);
    row->setProperty("position", position);
    theme::setRole(row, "card");
    // Absolute geometry instead of a layout, so the card sits at its stride whether or not its
    // neighbours exist.
    row->setGeometry(0, position * kDeskRowStride, m_content->width(), kDeskRowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2 * theme::kGrid, theme::kGrid, theme::kGrid, theme::kGrid);
    layout->setSpacing(2 * theme::kGrid);
    QLabel* icon = iconLabel(QStringLiteral("description"), theme::kPrimary, 28);
    layout->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = purchasingBoldLabel(shown.title);
    title->setObjectName(QStringLiteral("purchaseOrderTitle"));
    title->setWordWrap(false);
    texts->addWidget(title);
    for (const auto& [name, text] : {std::pair{QStringLiteral("purchaseOrderStatus"), shown.statusLine},
                                     std::pair{QStringLiteral("purchaseOrderReceived"), shown.receivedLine}}) {
        QLabel* line = purchasingLabel(text, "muted");
        line->setObjectName(name);
        line->setWordWrap(false);
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);

    if (shown.step != DeskStep::None) {
        auto* step = new QPushButton(deskStepText(shown.step));
        step->setObjectName(QStringLiteral("purchaseOrderStep"));
        step->setAutoDefault(false);
        step->setMinimumHeight(40);
        // The receive step gets the primary role; the other steps get the tonal role.
        theme::setRole(step, shown.step == DeskStep::Receive ? "primary" : "tonal");
        step->setEnabled(!busy);
        // The lambda captures the position, not the order; the receiver looks the order up in
        // orders() when the signal arrives.
        connect(step, &QPushButton::clicked, this, [this, position] { Q_EMIT stepRequested(position); });
        layout->addWidget(step);
    }
    auto* documents = new QToolButton;
    documents->setObjectName(QStringLiteral("purchaseOrderDocuments"));
    documents->setToolTip(QStringLiteral("Dokumen PO"));
    documents->setIcon(iconNamed(QStringLiteral("more_vert"), theme::kText));
    documents->setFixedSize(40, 40);
    documents->setAutoRaise(true);
    // StrongFocus lets Tab land on the menu button, which focusNextPrevChild relies on.
    documents->setFocusPolicy(Qt::StrongFocus);
    documents->setPopupMode(QToolButton::InstantPopup);
    documents->setEnabled(!busy);
    auto* menu = new QMenu(documents);
    menu->setObjectName(QStringLiteral("purchaseOrderDocumentsMenu"));
    for (const QString& value : shown.menuValues) {
        // Qt reads '&' in an action's text as a shortcut marker, and one menu text contains '&';
        // each text goes through escapeMnemonic before it is set.
        QAction* entry = menu->addAction(escapeMnemonic(deskMenuText(value)));
        entry->setObjectName(value);
        connect(entry, &QAction::triggered, this, [this, position, value] { Q_EMIT menuChosen(position, value); });
    }
    documents->setMenu(menu);
    layout->addWidget(documents);

    // A child created under an already shown parent stays hidden until it is shown itself.
    row->show();
    m_built.emplace(position, row);
    return row;
}

void PurchaseOrderDeskView::dropRow(std::map<int, QFrame*>::iterator row)
{
    // A card may hold the button whose click is running: it goes once that has returned.
    row->second->hide();
    row->second->deleteLater();
    // The entry goes at once, so the same position can be rebuilt with a fresh card before the old
    // one is deleted. The old card is hidden, so positionOf no longer counts it.
    m_built.erase(row);
}

void PurchaseOrderDeskView::dropAllRows()
{
    while (!m_built.empty())
        dropRow(m_built.begin());
}

int PurchaseOrderDeskView::positionOf(const QWidget* widget) const
{
    // Walks up from the widget to the direct child of the content, which is a card. A hidden card
    // is being dropped and counts as none, so focus inside it falls back to the default handling.
    for (const QWidget* ancestor = widget; ancestor && ancestor != m_content; ancestor = ancestor->parentWidget()) {
        if (ancestor->parentWidget() == m_content && ancestor->isVisible())
            return ancestor->property("position").toInt();
    }
    return -1;
}

QList<QWidget*> PurchaseOrderDeskView::controlsOf(QFrame* row)
{
    QList<QWidget*> controls;
    // Step button first, then the menu: this is the Tab order, reversed for Shift+Tab. A card
    // without a step gives only the menu.
    if (auto* step = row->findChild<QPushButton*>(QStringLiteral("purchaseOrderStep")))
        controls.append(step);
    if (auto* documents = row->findChild<QToolButton*>(QStringLiteral("purchaseOrderDocuments")))
        controls.append(documents);
    return controls;
}

bool PurchaseOrderDeskView::focusNextPrevChild(bool next)
{
    QWidget* focused = QApplication::focusWidget();
    const int from = positionOf(focused);
    // Focus outside every card, or no focus at all: Qt's usual chain decides.
    if (from < 0)
        return QScrollArea::focusNextPrevChild(next);
    const int direction = next ? 1 : -1;
    for (int position = from; position >= 0 && position < m_orders.size(); position += direction) {
        // Cards outside the built range are built on the way, so Tab reaches orders not yet
        // scrolled into view.
        QList<QWidget*> controls = controlsOf(buildRow(position));
        if (!next)
            std::reverse(controls.begin(), controls.end());
        // In the card that has the focus, only the controls after the focused one count.
        if (position == from) {
            const qsizetype at = controls.indexOf(focused);
            // indexOf gives -1 when the focused widget is not one of the controls, so mid(0) keeps
            // all of them.
            controls = controls.mid(at + 1);
        }
        for (QWidget* control : std::as_const(controls)) {
            // A busy order's controls are disabled and skipped, so Tab moves on to the next card.
            if (!control->isEnabled())
                continue;
            // Scrolling to the control also builds the cards around it through valueChanged.
            ensureWidgetVisible(control, 0, theme::kGrid);
            control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Past the first or last card: on to what follows the list in the dialog.
    for (QWidget* candidate = next ? focused->nextInFocusChain() : focused->previousInFocusChain();
         candidate && candidate != focused;
         candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        // The focus chain also runs through the cards and this view itself; those are skipped, so
        // Tab does not loop back into the list.
        if (!isAncestorOf(candidate) && candidate != this && takesTabFocus(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QScrollArea::focusNextPrevChild(next);
}

}  // namespace tessaly

#include "moc_purchase_order_desk_view.cpp"
