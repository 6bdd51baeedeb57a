/*
 * Paints each product of the till's view from the model's Product: a card in the grid, a row in
 * list mode. The mode and the tile size are set from outside. paint fades products without stock,
 * hands over to paintTile or paintRow, and draws a focus ring only on products in stock. Both
 * painters place the picture through imageRect, which is public so clicks can be tested against
 * it. Pixmaps come from a cache keyed by image path and size. tileContentHeight sums the same
 * steps paintTile draws, so a caller can size tiles to the font.
 */
#include "pages/selling/pos_product_delegate.h"

#include "core/text_format.h"
#include "data/documents/receipt_service.h"
#include "domain/master_data.h"
#include "pages/selling/pos_product_model.h"
#include "ui/product_image.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tessaly {

namespace {

const int kPosProductDelegatePadding = 12;
const int kListPadding = 16;

// Returns a copy of the font with another weight. The point size changes only when a scale other
// than the default 1 is given.
QFont withWeight(QFont font, QFont::Weight weight, double scale = 1.0)
{
    font.setWeight(weight);
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

}  // namespace

PosProductDelegate::PosProductDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString PosProductDelegate::stockText(double stock)
{
    // Zero and negative stock both read "Stok habis"; positive amounts are formatted by
    // shortestDecimal.
    return stock > 0 ? QStringLiteral("Stok ") + shortestDecimal(stock) : QStringLiteral("Stok habis");
}

// The paddings, the grid gap and the 2 px steps here must match paintTile's advances of y. If one
// changes without the other, the last lines are cut off by the card's clip. The tile gap is not
// included; the caller adds it.
int PosProductDelegate::tileContentHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QFontMetrics boldMetrics(withWeight(font, QFont::DemiBold));
    // Picture, two lines of name, category · unit, price and stock, as paintTile lays them out.
    return kPosProductDelegatePadding + kGridImage + theme::kGrid + 2 * boldMetrics.lineSpacing() + 2 +
           metrics.lineSpacing() + 2 + boldMetrics.lineSpacing() + 2 + metrics.lineSpacing() +
           kPosProductDelegatePadding;
}

QSize PosProductDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // List rows take the view's width and a fixed 64 px height. Grid tiles all take m_tileSize
    // whatever the item, which suits a view with uniform item sizes.
    if (m_listMode)
        return {option.rect.width(), kListRowHeight};
    return m_tileSize;
}

QRect PosProductDelegate::imageRect(const QRect& item) const
{
    // In list mode the 40 px picture is centred in the 64 px row: 12 px from its top and 16 px
    // from its left.
    if (m_listMode)
        return {item.left() + kListPadding, item.top() + (kListRowHeight - kListImage) / 2, kListImage, kListImage};
    // The item rectangle includes half a gap on each side. The card is inset 6 px each way, and
    // the picture sits 12 px into the card. For an item at (0,0), the card starts at (6,6) and the
    // 68 px picture at (18,18).
    const QRect card = item.adjusted(kTileGap / 2, kTileGap / 2, -kTileGap / 2, -kTileGap / 2);
    return {card.left() + kPosProductDelegatePadding, card.top() + kPosProductDelegatePadding, kGridImage, kGridImage};
}

QPixmap PosProductDelegate::thumbnail(const Product& product, int size) const
{
    // Keyed by path and size, so a product's grid and list thumbnails are cached apart. Each entry
    // costs 1, so the cache holds up to 400 pixmaps.
    const QString key = product.imagePath + QLatin1Char('|') + QString::number(size);
    if (const QPixmap* cached = m_thumbnails.object(key))
        return *cached;
    const QPixmap made = productThumbnail(product, size);
    // A missing file is looked at again next time, so that a picture saved later shows.
    if (hasProductPicture(product))
        m_thumbnails.insert(key, new QPixmap(made));
    return made;
}

void PosProductDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PosProductModel*>(index.model());
    // Only a PosProductModel is drawn; an index from any other model paints nothing.
    if (!model)
        return;
    const Product& product = model->productAt(index.row());
    // save and restore keep the opacity, clip and fonts set below from carrying over to the next
    // item.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (product.stock <= 0)
        painter->setOpacity(0.45);
    if (m_listMode)
        paintRow(painter, option.rect, product);
    else
        paintTile(painter, option.rect.adjusted(kTileGap / 2, kTileGap / 2, -kTileGap / 2, -kTileGap / 2), product);
    if (option.state & QStyle::State_HasFocus && product.stock > 0) {
        painter->setPen(QPen(theme::kPrimary, 2));
        painter->setBrush(Qt::NoBrush);
        // The focus ring is drawn on the full item rectangle, inset 3 px, over the card or row.
        painter->drawRoundedRect(QRectF(option.rect).adjusted(3, 3, -3, -3), 12, 12);
    }
    painter->restore();
}

void PosProductDelegate::paintTile(QPainter* painter, const QRect& card, const Product& product) const
{
    painter->setPen(theme::kBorder);
    painter->setBrush(theme::kSurface);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // Nothing of a tile is drawn over its neighbours, whatever the font.
    painter->setClipRect(card);
    // imageRect expects the item rectangle, so the card is widened back by half a gap each way
    // before the call.
    const QRect image = imageRect(card.adjusted(-kTileGap / 2, -kTileGap / 2, kTileGap / 2, kTileGap / 2));
    painter->drawPixmap(image.topLeft(), thumbnail(product, kGridImage));

    // Text spans the card less its padding on both sides, and it starts one grid step under the
    // picture.
    const int width = card.width() - 2 * kPosProductDelegatePadding;
    int y = image.bottom() + 1 + theme::kGrid;
    const QFont base = painter->font();
    const QFont bold = withWeight(base, QFont::DemiBold);
    painter->setFont(bold);
    painter->setPen(theme::kText);
    const QFontMetrics boldMetrics(bold);
    // Two lines at most, the second cut with an ellipsis.
    QString name = product.name;
    const QRect nameArea(card.left() + kPosProductDelegatePadding, y, width, 2 * boldMetrics.lineSpacing());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The name is measured word-wrapped at the text width in a tall box. If it needs more than two
    // lines, each pass chops about a twelfth of its length (at least one character) until it fits
    // in two lines with the ellipsis added. A 60-character name loses 5 characters on the first
    // pass.
    const QRect oneLine = boldMetrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, name);
    if (oneLine.height() > 2 * boldMetrics.lineSpacing()) {
        while (
            name.size() > 1 &&
            boldMetrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, name + QStringLiteral("…")).height() >
                2 * boldMetrics.lineSpacing())
            name.chop(std::max<qsizetype>(1, name.size() / 12));
        name += QStringLiteral("…");
    }
    // The wrap option breaks the name at word boundaries, or inside a word that is too long for
    // the width.
    painter->drawText(QRectF(nameArea), name, wrap);
    y += 2 * boldMetrics.lineSpacing() + 2;

    painter->setFont(base);
    const QFontMetrics metrics(base);
    painter->setPen(theme::kMutedText);
    painter->drawText(
        QRect(card.left() + kPosProductDelegatePadding, y, width, metrics.lineSpacing()),
        Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(product.category + QStringLiteral(" · ") + product.unit, Qt::ElideRight, width));
    y += metrics.lineSpacing() + 2;

    painter->setFont(bold);
    painter->setPen(theme::kText);
    painter->drawText(QRect(card.left() + kPosProductDelegatePadding, y, width, boldMetrics.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter, ReceiptService::money(product.price));
    y += boldMetrics.lineSpacing() + 2;

    // The comparison includes equality, so a product at its minimum gets the bold red line, as
    // does one at zero stock with a zero minimum.
    const bool low = product.stock <= product.minStock;
    painter->setFont(low ? bold : base);
    painter->setPen(low ? theme::kError : theme::kMutedText);
    painter->drawText(QRect(card.left() + kPosProductDelegatePadding, y, width, metrics.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter, stockText(product.stock));
    // The base font is set back for whatever the painter draws next within this save.
    painter->setFont(base);
}

void PosProductDelegate::paintRow(QPainter* painter, const QRect& row, const Product& product) const
{
    painter->fillRect(row, theme::kSurface);
    painter->setPen(theme::kBorder);
    painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    const QRect image = imageRect(row);
    painter->drawPixmap(image.topLeft(), thumbnail(product, kListImage));

    const QFont base = painter->font();
    const QFont bold = withWeight(base, QFont::DemiBold);
    const QFontMetrics metrics(base);
    const QFontMetrics boldMetrics(bold);
    const QString price = ReceiptService::money(product.price);
    // The price is measured first and set against the right edge, 16 px in. The name and the
    // second line get what remains between the picture and the price, less 12 px. For a 600 px row
    // at x 0 with a 90 px price: right is 583, left is 16 + 40 + 12 = 68, and the width is 583 −
    // 90 − 12 − 68 = 413.
    const int priceWidth = boldMetrics.horizontalAdvance(price);
    const int right = row.right() - kListPadding;
    painter->setFont(bold);
    painter->setPen(theme::kText);
    painter->drawText(QRect(right - priceWidth, row.top(), priceWidth, row.height()), Qt::AlignRight | Qt::AlignVCenter,
                      price);

    const int left = image.right() + 1 + kPosProductDelegatePadding;
    const int width = right - priceWidth - kPosProductDelegatePadding - left;
    // Centres the pair of lines (bold name, then category · stock) vertically in the row.
    const int top = row.top() + (row.height() - boldMetrics.lineSpacing() - metrics.lineSpacing()) / 2;
    painter->drawText(QRect(left, top, width, boldMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(product.name, Qt::ElideRight, width));
    // Same low-stock rule as the tile: at or below minStock the second line turns red.
    const bool low = product.stock <= product.minStock;
    painter->setFont(base);
    painter->setPen(low ? theme::kError : theme::kMutedText);
    painter->drawText(
        QRect(left, top + boldMetrics.lineSpacing(), width, metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(product.category + QStringLiteral(" · ") + stockText(product.stock), Qt::ElideRight, width));
}

}  // namespace tessaly

#include "moc_pos_product_delegate.cpp"
