/*
 * Draws the cart side of the selling page: a header with back and clear buttons, a scrolling
 * column of line widgets or an empty-state panel, the total, and the checkout button with its busy
 * bar. Its buttons only emit signals or call CartActions; the page decides what backRequested,
 * cancelRequested, checkoutRequested and quantityRequested lead to. refresh updates counts, totals
 * and visibility on every call. It rebuilds the line widgets only when the lines, the rules state
 * or the rules generation differ from the last drawing, because each line's promotion hint depends
 * on the rules. Drawing a line can itself ask CartActions to start loading those rules.
 */
#include "pages/selling/cart_pane.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "data/documents/receipt_service.h"
#include "pages/selling/cart_actions.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// A fixed width keeps every line's amount right-aligned in one column.
const int kAmountColumn = 116;
const int kCheckoutHeight = 52;

// A 40 by 40 auto-raised button with a 22-pixel icon tinted in the given colour, text colour by
// default.
QToolButton* iconButton(const QString& icon, const QString& name, const QColor& colour = theme::kText)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(iconNamed(icon, colour));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

CartPane::CartPane(Workspace& workspace, CartActions& cart, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_cart(cart)
{
    setObjectName(QStringLiteral("cartPane"));
    // Without this attribute a plain QWidget does not paint its stylesheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#cartPane { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    column->setSpacing(theme::kGrid);

    auto* header = new QHBoxLayout;
    m_back = iconButton(QStringLiteral("arrow_back"), QStringLiteral("cartBack"));
    connect(m_back, &QToolButton::clicked, this, &CartPane::backRequested);
    header->addWidget(m_back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new QLabel;
    theme::setRole(m_title, "title");
    titles->addWidget(m_title);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("cartCount"));
    theme::setRole(m_count, "muted");
    titles->addWidget(m_count);
    header->addLayout(titles, 1);
    m_clear = iconButton(QStringLiteral("delete_outline"), QStringLiteral("cartClear"), theme::kError);
    connect(m_clear, &QToolButton::clicked, this, &CartPane::cancelRequested);
    header->addWidget(m_clear);
    column->addLayout(header);

    auto* scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("cartScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines = new QWidget;
    m_lines->setObjectName(QStringLiteral("cartLines"));
    m_lineColumn = new QVBoxLayout(m_lines);
    m_lineColumn->setContentsMargins(0, 0, 0, 0);
    m_lineColumn->setSpacing(theme::kGrid);
    // The stretch stays last: rebuildLines deletes everything before it and inserts lines ahead of
    // it, which keeps the lines at the top.
    m_lineColumn->addStretch();
    scroll->setWidget(m_lines);
    scroll->viewport()->setStyleSheet(QStringLiteral("background: white;"));
    column->addWidget(scroll, 1);

    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("cartEmpty"));
    auto* emptyColumn = new QVBoxLayout(m_emptyState);
    emptyColumn->addStretch();
    emptyColumn->addWidget(iconLabel(QStringLiteral("shopping_bag"), theme::kMutedText, 40), 0, Qt::AlignHCenter);
    m_emptyTitle = new QLabel;
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    theme::setRole(m_emptyTitle, "title");
    emptyColumn->addWidget(m_emptyTitle);
    m_emptyMessage = new QLabel;
    m_emptyMessage->setAlignment(Qt::AlignHCenter);
    m_emptyMessage->setWordWrap(true);
    theme::setRole(m_emptyMessage, "muted");
    emptyColumn->addWidget(m_emptyMessage);
    emptyColumn->addStretch();
    column->addWidget(m_emptyState, 1);

    auto* totalRow = new QHBoxLayout;
    m_totalLabel = new QLabel(QStringLiteral("Total"));
    m_totalLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    totalRow->addWidget(m_totalLabel, 1);
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("cartTotal"));
    m_total->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    totalRow->addWidget(m_total);
    column->addLayout(totalRow);

    m_checkout = new QPushButton;
    m_checkout->setObjectName(QStringLiteral("cartCheckout"));
    m_checkout->setFixedHeight(kCheckoutHeight);
    theme::setRole(m_checkout, "primary");
    // Enter presses it when it has the focus, as Space does.
    m_checkout->setAutoDefault(true);
    connect(m_checkout, &QPushButton::clicked, this, &CartPane::checkoutRequested);
    column->addWidget(m_checkout);
    m_checkoutProgress = new QProgressBar;
    m_checkoutProgress->setObjectName(QStringLiteral("checkoutProgress"));
    // A 0 to 0 range makes the bar a busy indicator with no progress value.
    m_checkoutProgress->setRange(0, 0);
    m_checkoutProgress->setTextVisible(false);
    m_checkoutProgress->setFixedHeight(4);
    m_checkoutProgress->setVisible(false);
    column->addWidget(m_checkoutProgress);

    // Hidden until setNarrow(true) shows it.
    m_back->setVisible(false);
    // Texts are filled first, then refresh sets the values and visibility.
    retranslate();
    refresh();
}

void CartPane::setNarrow(bool narrow)
{
    m_narrow = narrow;
    m_back->setVisible(narrow);
}

// The counts, total, button states and the switch between the empty panel and the scroll area are
// updated on every call, whether or not the lines are rebuilt.
void CartPane::refresh()
{
    const Cart& cart = m_workspace.cart();
    const QList<CartLine> lines = cart.items();
    const SellingPageState& selling = m_workspace.data().selling;
    m_count->setText(quantityText(cart.totalItems()) + QStringLiteral(" item"));
    m_total->setText(ReceiptService::money(cart.total()));
    m_clear->setVisible(!cart.isEmpty());
    m_checkout->setEnabled(!cart.isEmpty());
    m_checkoutProgress->setVisible(m_workspace.data().checkoutInProgress);
    m_emptyState->setVisible(cart.isEmpty());
    m_scroll->setVisible(!cart.isEmpty());
    // A change of rules state, for example from Loading to Loaded, forces a rebuild so the hints
    // appear even when the lines are the same.
    if (lines == m_shownLines && selling.promotionRulesState == m_shownRules &&
        selling.promotionRulesGeneration == m_shownGeneration)
        return;
    rebuildLines();
}

void CartPane::rebuildLines()
{
    const QList<CartLine> lines = m_workspace.cart().items();
    // count() > 1 leaves the trailing stretch in place; each taken item's widget is deleted
    // together with its layout item.
    while (m_lineColumn->count() > 1) {
        QLayoutItem* item = m_lineColumn->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (qsizetype position = 0; position < lines.size(); ++position)
        m_lineColumn->insertWidget(int(position), lineWidget(lines.at(position)));
    const SellingPageState& selling = m_workspace.data().selling;
    // Recorded after drawing. The rules request from promotionOffer is queued, so the state read
    // here is the one the lines were drawn with.
    m_shownLines = lines;
    m_shownRules = selling.promotionRulesState;
    m_shownGeneration = selling.promotionRulesGeneration;
}

QWidget* CartPane::lineWidget(const CartLine& line)
{
    const Product& product = line->product;
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("cartLine_") + product.id);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, theme::kGrid);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(product.name);
    name->setWordWrap(true);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(name);

    // A flat button that wraps two labels. The labels ignore the mouse, so a click anywhere on the
    // row reaches the button.
    auto* quantityRow = new QPushButton;
    quantityRow->setObjectName(QStringLiteral("cartQuantity"));
    quantityRow->setCursor(Qt::PointingHandCursor);
    quantityRow->setFlat(true);
    quantityRow->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 2px 0; }"));
    auto* quantityLayout = new QHBoxLayout(quantityRow);
    quantityLayout->setContentsMargins(0, 0, 0, 0);
    auto* quantity = new QLabel(quantityText(line->quantity) + QLatin1Char(' ') + product.unit + QStringLiteral(" × ") +
                                ReceiptService::money(product.price));
    theme::setRole(quantity, "muted");
    quantity->setAttribute(Qt::WA_TransparentForMouseEvents);
    quantityLayout->addWidget(quantity, 1);
    auto* amount = new QLabel(ReceiptService::money(line->subtotal()));
    amount->setObjectName(QStringLiteral("cartLineAmount"));
    amount->setFixedWidth(kAmountColumn);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
    amount->setAttribute(Qt::WA_TransparentForMouseEvents);
    quantityLayout->addWidget(amount);
    quantityRow->setMinimumHeight(28);
    // A copy, so the signal carries the line as drawn even after the cart changes.
    const CartItem item = *line;
    connect(quantityRow, &QPushButton::clicked, this, [this, item] { Q_EMIT quantityRequested(item); });
    texts->addWidget(quantityRow);
    row->addLayout(texts, 1);

    auto* minus = iconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("cartMinus"));
    minus->setToolTip(QStringLiteral("Kurangi jumlah ") + product.name);
    // product is captured by value. Each change is followed by interactionDone.
    connect(minus, &QToolButton::clicked, this, [this, product] {
        m_cart.decrease(product);
        Q_EMIT interactionDone();
    });
    row->addWidget(minus);
    auto* plus = iconButton(QStringLiteral("add_circle_outline"), QStringLiteral("cartPlus"), theme::kPrimary);
    plus->setToolTip(QStringLiteral("Tambah jumlah ") + product.name);
    connect(plus, &QToolButton::clicked, this, [this, product] {
        m_cart.addToCart(product);
        Q_EMIT interactionDone();
    });
    row->addWidget(plus);
    column->addLayout(row);

    // Appears only once the rules are loaded and one applies to this line.
    if (const std::optional<BuyXGetYSuggestion> offer = m_cart.promotionOffer(*line)) {
        auto* hint = new QPushButton;
        hint->setObjectName(QStringLiteral("cartPromotionHint"));
        hint->setIcon(iconNamed(QStringLiteral("local_offer"), theme::kHealthy));
        // For example, name Promo A, buy 2, free 1, add 1 gives "Promo A · Beli 2 Gratis 1" and,
        // on a second line, "Tambah 1 barang promo".
        hint->setText(QStringLiteral("%1 · Beli %2 Gratis %3\nTambah %4 barang promo")
                          .arg(offer->name)
                          .arg(offer->buyQuantity)
                          .arg(offer->freeQuantity)
                          .arg(offer->addQuantity));
        hint->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 6px 10px; border: 1px solid #B7E0CB;"
                           " border-radius: 8px; background: #EAF6EF; color: %1; }")
                .arg(theme::kHealthy.name()));
        hint->setCursor(Qt::PointingHandCursor);
        const QString productId = product.id;
        // The quantity at drawing time, which takeOffer uses to ignore a hint that has gone stale.
        const double offeredAt = line->quantity;
        const qint64 add = offer->addQuantity;
        connect(hint, &QPushButton::clicked, this, [this, productId, offeredAt, add] {
            m_cart.takeOffer(productId, offeredAt, add);
            Q_EMIT interactionDone();
        });
        column->addWidget(hint);
    }
    return widget;
}

// On a language change the texts are set again before the base class handles the event.
void CartPane::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Only the checkout text goes through tx; the other texts stay in Indonesian.
void CartPane::retranslate()
{
    m_back->setToolTip(QStringLiteral("Kembali ke produk"));
    m_title->setText(QStringLiteral("Keranjang"));
    m_clear->setToolTip(QStringLiteral("Batalkan keranjang"));
    m_emptyTitle->setText(QStringLiteral("Keranjang masih kosong"));
    m_emptyMessage->setText(QStringLiteral("Pilih atau scan produk untuk mulai."));
    m_checkout->setText(tx(QStringLiteral("Lanjut pembayaran"), QStringLiteral("Continue to payment")));
}

}  // namespace tessaly

#include "moc_cart_pane.cpp"
