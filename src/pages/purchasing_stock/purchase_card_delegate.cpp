/*
 * Paints each purchase in a list view as a rounded card and turns clicks on a card into signals.
 * The layout is either a wide single row or a compact block of several lines, chosen by m_compact.
 * sizeHint adds a gap below every card, and cardRect takes that gap back off, so painting and
 * click tests both ignore it. returnButtonRect is shared by painting, clicks and tooltips, so the
 * return icon, its click area and its tooltip cover the same square in wide mode. Painting reads
 * rows through PurchaseListModel, so the view's model has to be that type.
 */
#include "pages/purchasing_stock/purchase_card_delegate.h"

#include "core/text_format.h"
#include "pages/purchasing_stock/purchase_list_model.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kPurchaseCardDelegateGap = 8;
constexpr int kPurchaseCardDelegatePadding = 16;
constexpr int kAvatar = 40;
constexpr int kPurchaseCardDelegateButton = 40;
constexpr int kRadius = 12;
// These are card heights without the gap; sizeHint adds 8, so a wide row takes 88 px and a compact
// one 164 px.
constexpr int kWideHeight = 80;
constexpr int kCompactHeight = 156;
constexpr int kPurchaseCardDelegateChipHeight = 28;
constexpr int kTrailingWidth = 150;
const QColor kAvatarBackground{0xE3, 0xEA, 0xF7};
const QColor kChipBackground{0xEE, 0xF2, 0xFA};
const QString kReturnToolTip = QStringLiteral("Retur pembelian");

// The bottom 8 px of each item are the gap between cards, and editorEvent ignores clicks there.
QRect cardRect(const QRect& item)
{
    return item.adjusted(0, 0, 0, -kPurchaseCardDelegateGap);
}

QFont withWeight(QFont font, QFont::Weight weight, int pixels = 0)
{
    font.setWeight(weight);
    if (pixels > 0)
        font.setPixelSize(pixels);
    return font;
}

// Text is elided to the area's width, so long text ends in an ellipsis instead of running into the
// next column.
void drawText(QPainter* painter, const QRect& area, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(area, alignment.toInt(), QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
}

// The status chip, right-aligned against `right`; its left edge.
int drawChip(QPainter* painter, int right, int centreY, const QString& status, const QFont& font)
{
    // The chip is the text width plus 12 px on each side. For a 60-px status it is 84 px wide,
    // ending at right, and the returned left edge lets callers place the next item to its left.
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(status) + 2 * 12;
    const QRect chip(right - width, centreY - kPurchaseCardDelegateChipHeight / 2, width,
                     kPurchaseCardDelegateChipHeight);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kChipBackground);
    // A radius of half the 28-px height gives the chip round ends.
    painter->drawRoundedRect(chip, kPurchaseCardDelegateChipHeight / 2, kPurchaseCardDelegateChipHeight / 2);
    drawText(painter, chip, status, font, theme::kPrimary, Qt::AlignCenter);
    return chip.left();
}

// The icon is inset 8 px on every side, and its pixmap size of width minus 16 matches that inset;
// a 40-px avatar holds a 24-px icon.
void drawAvatar(QPainter* painter, const QRect& area)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(kAvatarBackground);
    painter->drawEllipse(area);
    painter->drawPixmap(area.adjusted(8, 8, -8, -8),
                        iconNamed(QStringLiteral("receipt_long"), theme::kPrimary).pixmap(area.width() - 16));
}

// The note is added only when present, so the subtitle never ends in a bare separator.
QString subtitleOf(const Purchase& purchase)
{
    QString text = purchaseDateText(purchase) + QStringLiteral(" · ") + purchase.branchId;
    if (!purchase.note.isEmpty())
        text += QStringLiteral(" · ") + purchase.note;
    return text;
}

}  // namespace

PurchaseCardDelegate::PurchaseCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Every row has the same height whatever its content: the mode's card height plus the gap, at the
// view's width.
QSize PurchaseCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), (m_compact ? kCompactHeight : kWideHeight) + kPurchaseCardDelegateGap};
}

// The button is a 40-px square, 16 px in from the card's right edge and centred vertically. The +1
// is needed because QRect::right() is left+width-1: for a card spanning 0..399, the left edge is
// 399-16-40+1 = 344, so the button spans 344..383.
QRect PurchaseCardDelegate::returnButtonRect(const QRect& item)
{
    const QRect card = cardRect(item);
    return QRect(card.right() - kPurchaseCardDelegatePadding - kPurchaseCardDelegateButton + 1,
                 card.center().y() - kPurchaseCardDelegateButton / 2, kPurchaseCardDelegateButton,
                 kPurchaseCardDelegateButton);
}

void PurchaseCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    // Focus and hover both draw the border in the primary colour.
    const bool focused = option.state & (QStyle::State_HasFocus | QStyle::State_MouseOver);
    painter->setPen(focused ? theme::kPrimary : theme::kBorder);
    painter->setBrush(theme::kSurface);
    // Shrinking the rectangle by half a pixel keeps the antialiased one-pixel border inside the
    // card.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    if (m_compact)
        paintCompact(painter, option, index);
    else
        paintWide(painter, option, index);
    // Restoring the painter undoes the font, pen, brush and opacity changes made by either layout.
    painter->restore();
}

void PurchaseCardDelegate::paintWide(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const auto* model = static_cast<const PurchaseListModel*>(index.model());
    const Purchase& purchase = model->purchaseAt(index.row());
    const QRect card = cardRect(option.rect);
    const int centreY = card.center().y();
    const QFont body = option.font;
    const QFont bold = withWeight(body, QFont::DemiBold);
    const QFontMetrics metrics(body);

    drawAvatar(painter, QRect(card.left() + kPurchaseCardDelegatePadding, centreY - kAvatar / 2, kAvatar, kAvatar));

    // Trailing part, from the right: return button, chip, amounts.
    const QRect button = returnButtonRect(option.rect);
    // When returns are not allowed, the icon is drawn at 0.38 opacity; editorEvent still takes
    // clicks on it.
    painter->setOpacity(m_returnsAllowed ? 1.0 : 0.38);
    painter->drawPixmap(
        button.adjusted(8, 8, -8, -8),
        iconNamed(QStringLiteral("assignment_return"), theme::kPrimary).pixmap(kPurchaseCardDelegateButton - 16));
    painter->setOpacity(1.0);
    const int chipLeft = drawChip(painter, button.left() - kPurchaseCardDelegateGap, centreY, purchase.status, body);
    const QRect amounts(chipLeft - kPurchaseCardDelegateGap - kTrailingWidth,
                        card.top() + kPurchaseCardDelegatePadding / 2, kTrailingWidth,
                        card.height() - kPurchaseCardDelegatePadding);
    // The remainder line appears only when total exceeds paid; zero or negative outstanding shows
    // just the total.
    const qint64 outstanding = purchase.total - purchase.paid;
    const int lineHeight = metrics.height() + 2;
    // Two lines are centred as a pair and a single line on its own. With lineHeight 20 and centreY
    // 44, the two lines span 24..64 and a single line spans 34..54.
    const int amountsTop = outstanding > 0 ? centreY - lineHeight : centreY - lineHeight / 2;
    drawText(painter, QRect(amounts.left(), amountsTop, amounts.width(), lineHeight), formatRupiah(purchase.total),
             bold, theme::kText, Qt::AlignRight | Qt::AlignVCenter);
    if (outstanding > 0)
        drawText(painter, QRect(amounts.left(), amountsTop + lineHeight, amounts.width(), lineHeight),
                 QStringLiteral("Sisa ") + formatRupiah(outstanding), body, theme::kError,
                 Qt::AlignRight | Qt::AlignVCenter);

    // Text starts after the padding, the avatar and two gaps (72 px from a card at 0) and runs up
    // to 8 px before the amounts column.
    const int textLeft = card.left() + kPurchaseCardDelegatePadding + kAvatar + 2 * kPurchaseCardDelegateGap;
    const int textWidth = amounts.left() - kPurchaseCardDelegateGap - textLeft;
    drawText(painter, QRect(textLeft, centreY - lineHeight, textWidth, lineHeight),
             purchase.id + QStringLiteral(" · ") + model->supplierNameAt(index.row()), bold, theme::kText);
    drawText(painter, QRect(textLeft, centreY, textWidth, lineHeight), subtitleOf(purchase), body, theme::kMutedText);
}

void PurchaseCardDelegate::paintCompact(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const auto* model = static_cast<const PurchaseListModel*>(index.model());
    const Purchase& purchase = model->purchaseAt(index.row());
    // The inner area leaves 16 px at each side and 12 px at the top and bottom.
    const QRect inner = cardRect(option.rect)
                            .adjusted(kPurchaseCardDelegatePadding, kPurchaseCardDelegatePadding / 2 + 4,
                                      -kPurchaseCardDelegatePadding, -kPurchaseCardDelegatePadding / 2 - 4);
    const QFont body = option.font;
    const QFont title = withWeight(body, QFont::DemiBold, 16);
    const int lineHeight = QFontMetrics(body).height() + 4;

    // max(32, 28) gives a 32-px head row, so the compact avatar is smaller than the wide one and
    // the chip fits beside it.
    const int headHeight = std::max(kAvatar - 8, kPurchaseCardDelegateChipHeight);
    drawAvatar(painter, QRect(inner.left(), inner.top(), headHeight, headHeight));
    // inner.right()+1 is inner's exclusive right edge, so the chip ends flush with the padding.
    const int chipLeft = drawChip(painter, inner.right() + 1, inner.top() + headHeight / 2, purchase.status, body);
    const int nameLeft = inner.left() + headHeight + kPurchaseCardDelegateGap;
    // The supplier name fills the space between the avatar and the chip, elided to fit.
    drawText(painter, QRect(nameLeft, inner.top(), chipLeft - kPurchaseCardDelegateGap - nameLeft, headHeight),
             model->supplierNameAt(index.row()), title, theme::kText);
    int y = inner.top() + headHeight + 2;
    drawText(painter, QRect(inner.left(), y, inner.width(), lineHeight), QStringLiteral("No. ") + purchase.id, body,
             theme::kText);
    y += lineHeight;
    drawText(painter, QRect(inner.left(), y, inner.width(), lineHeight),
             purchaseDateText(purchase) + QStringLiteral(" · ") + purchase.branchId, body, theme::kMutedText);
    y += lineHeight;
    if (!purchase.note.isEmpty())
        drawText(painter, QRect(inner.left(), y, inner.width(), lineHeight), purchase.note, body, theme::kMutedText);
    // The bottom line is anchored to inner's bottom rather than to y, so the total stays in the
    // same spot whether or not a note is drawn.
    const QRect bottom(inner.left(), inner.bottom() - lineHeight + 1, inner.width(), lineHeight);
    drawText(painter, bottom, formatRupiah(purchase.total), withWeight(body, QFont::DemiBold), theme::kText);
    const qint64 outstanding = purchase.total - purchase.paid;
    // The remainder is drawn right-aligned in the same rectangle as the left-aligned total.
    if (outstanding > 0)
        drawText(painter, bottom, QStringLiteral("Sisa ") + formatRupiah(outstanding), body, theme::kError,
                 Qt::AlignRight | Qt::AlignVCenter);
}

// Only a left-button release inside the card counts. In wide mode, a release on the return button
// is taken even when returns are not allowed, so it never opens the details. Compact cards have no
// button, so any click on them asks for details.
bool PurchaseCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !cardRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    if (!m_compact && returnButtonRect(option.rect).contains(mouse->position().toPoint())) {
        if (m_returnsAllowed)
            Q_EMIT returnRequested(index.row());
        return true;
    }
    Q_EMIT detailsRequested(index.row());
    return true;
}

bool PurchaseCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    const QRect button = returnButtonRect(option.rect);
    // The tooltip is shown only in wide mode over the button. Passing the button's rectangle makes
    // it close once the pointer leaves that square; any other help event goes to the default
    // handling.
    if (event->type() == QEvent::ToolTip && !m_compact && button.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), kReturnToolTip, view->viewport(), button);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace tessaly

#include "moc_purchase_card_delegate.cpp"
