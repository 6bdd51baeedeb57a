/*
 * Paints products from a ProductListModel in two views: a table where only the picture, name and
 * row-menu cells are drawn specially, and a list whose items are rounded cards, either compact
 * rows or grid tiles. Both delegates use ProductThumbnails, which caches scaled pictures by path
 * and size. The card delegate works out the box, details and menu rectangles from the item
 * rectangle, and the same functions serve painting, clicks and tooltips, so a button is hit
 * exactly where it is drawn. Clicks tick the check state through the model's setData or emit
 * detailsRequested and menuRequested with the product id.
 */
#include "pages/master_data/product_delegates.h"

#include "core/text_format.h"
#include "data/documents/receipt_service.h"
#include "domain/master_data.h"
#include "pages/master_data/product_list_model.h"
#include "ui/icons/icon.h"
#include "ui/product_image.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

namespace tessaly {

namespace {

// Shared pixel sizes: kButton is the square hit area of each card button, while kCellImage and
// kCardImage are the thumbnail edges in the table and on cards.
constexpr int kProductDelegatesPadding = 12;
constexpr int kBox = 24;
constexpr int kButton = 36;
constexpr int kCellImage = 46;
constexpr int kCardImage = 64;

// Takes the font by value, so the caller's font keeps its weight.
QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

// Null when the index belongs to any other model, including a proxy over a ProductListModel; the
// paint methods then draw nothing.
const ProductListModel* productModel(const QModelIndex& index)
{
    return qobject_cast<const ProductListModel*>(index.model());
}

// Centres a 22-pixel icon, in the muted text colour, in rect, one pixel right of and below the
// exact centre; rect is a 36-pixel button square wherever the card delegate calls it.
void paintIconButton(QPainter* painter, const QRect& rect, const QString& icon)
{
    const int size = 22;
    painter->drawPixmap(rect.center().x() - size / 2 + 1, rect.center().y() - size / 2 + 1,
                        iconNamed(icon, theme::kMutedText).pixmap(size, size));
}

// Draws the style's own check-box indicator, 18 pixels square, centred in rect; the widget's style
// is used when there is a widget, so the box matches the view.
void paintCheckBox(QPainter* painter, const QRect& rect, bool checked, const QWidget* widget)
{
    QStyleOptionButton box;
    box.rect = QRect(rect.center().x() - 9, rect.center().y() - 9, 18, 18);
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

// Sets the pen and draws one left-aligned, vertically centred line, cut with an ellipsis at the
// right when it is wider than rect.
void drawLine(QPainter* painter, const QRect& rect, const QString& text, const QColor& colour)
{
    painter->setPen(colour);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace

// Key example: a picture at a.png asked for at 46 pixels is cached under a.png|46, so the table
// size and the card size of one picture are separate entries.
QPixmap ProductThumbnails::thumbnail(const Product& product, int size) const
{
    const QString key = product.imagePath + QLatin1Char('|') + QString::number(size);
    if (const QPixmap* cached = m_cache.object(key))
        return *cached;
    const QPixmap made = productThumbnail(product, size);
    // A missing file is looked at again next time, so that a picture saved later shows.
    if (hasProductPicture(product))
        m_cache.insert(key, new QPixmap(made));
    return made;
}

// ---- table cells ----

ProductCellDelegate::ProductCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Only the photo, action and name columns get their own drawing; the others fall back to the
// styled default, and the row line is drawn after any of them.
void ProductCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ProductListModel* model = productModel(index);
    if (!model)
        return;
    const Product& product = model->productAt(index.row());
    switch (index.column()) {
        // Centres the 46-pixel thumbnail in the cell; for example, a 60 by 56 cell puts it 7
        // pixels in from the left and 5 down.
        case kPhotoColumn:
            painter->drawPixmap(option.rect.left() + (option.rect.width() - kCellImage) / 2,
                                option.rect.top() + (option.rect.height() - kCellImage) / 2,
                                m_thumbnails.thumbnail(product, kCellImage));
            break;
        // The action cell stays empty unless setHasRowMenu(true) was called, since the flag starts
        // false.
        case kActionColumn:
            if (m_hasRowMenu)
                paintIconButton(painter, option.rect, QStringLiteral("more_vert"));
            break;
        // Copies the option so that only the name cell is semi-bold.
        case kNameColumn: {
            QStyleOptionViewItem semiBold(option);
            semiBold.font = weighted(option.font, QFont::DemiBold);
            QStyledItemDelegate::paint(painter, semiBold, index);
            break;
        }
        default:
            QStyledItemDelegate::paint(painter, option, index);
    }
    // Each row ends in a line across every column.
    painter->save();
    painter->setPen(theme::kBorder);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// Answers only for the action cell when a row menu exists, with a tooltip naming the product;
// every other cell falls to the default tooltip handling.
bool ProductCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const ProductListModel* model = productModel(index);
    if (model && index.column() == kActionColumn && m_hasRowMenu) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Aksi produk ") + model->productAt(index.row()).name,
                           view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- cards and tiles ----

ProductCardDelegate::ProductCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A tile item is the tile plus a 12-pixel gap on each axis, so a 300-pixel tile gives 312 by 156.
// A compact item fills the view's width and is 114 tall, the extra 10 being the gap below the
// card.
QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (m_tileMode)
        return {m_tileWidth + kTileGap, kTileHeight + kTileGap};
    return {option.rect.width(), kCompactHeight + kCompactGap};
}

// The card sits at the item's top left, and the gap from sizeHint is what remains. A tile is never
// wider than its item, so a 300-pixel tile width in a 280-pixel item gives a 280 by 144 card.
QRect ProductCardDelegate::cardRect(const QRect& item) const
{
    if (m_tileMode)
        return {item.left(), item.top(), std::min(m_tileWidth, item.width()), kTileHeight};
    return {item.left(), item.top(), item.width(), kCompactHeight};
}

// The box's 36-pixel square is 6 pixels in from the card's left edge. On a tile it is level with
// the thumbnail, 12 + (64 − 36) / 2 = 26 pixels below the top; on a compact card it is centred,
// (104 − 36) / 2 = 34 pixels down.
QRect ProductCardDelegate::checkBoxRect(const QRect& item) const
{
    const QRect card = cardRect(item);
    const int top = m_tileMode ? card.top() + kProductDelegatesPadding + (kCardImage - kButton) / 2
                               : card.top() + (card.height() - kButton) / 2;
    return {card.left() + 6, top, kButton, kButton};
}

// On a tile the whole card counts as the details area, which is why editorEvent tests the box and
// menu first. On a compact card the button sits left of the menu button: for a card from 0 to 399
// with a menu, right is 357 and the square spans 322 to 357, just before the menu's 358 to 393.
QRect ProductCardDelegate::detailsRect(const QRect& item) const
{
    if (m_tileMode)
        return cardRect(item);
    const QRect card = cardRect(item);
    const int right = card.right() - 6 - (m_hasRowMenu ? kButton : 0);
    return {right - kButton + 1, card.top() + (card.height() - kButton) / 2, kButton, kButton};
}

// Returns an empty rectangle when there is no row menu, so it contains no point. The square keeps
// 6 pixels from the card's right edge; on a tile it sits 6 pixels below the top, and on a compact
// card it is vertically centred.
QRect ProductCardDelegate::menuRect(const QRect& item) const
{
    if (!m_hasRowMenu)
        return {};
    const QRect card = cardRect(item);
    const int top = m_tileMode ? card.top() + 6 : card.top() + (card.height() - kButton) / 2;
    return {card.right() - 6 - kButton + 1, top, kButton, kButton};
}

// The focused card gets a 2-pixel primary border and the others a thin border; the half-pixel
// inset keeps the antialiased stroke inside the card. The box and button glyphs are drawn here,
// and paintTile or paintCompact adds the picture and text.
void ProductCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ProductListModel* model = productModel(index);
    if (!model)
        return;
    const Product& product = model->productAt(index.row());
    const bool low = index.data(ProductListModel::LowStockRole).toBool();
    const QRect card = cardRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(option.state & QStyle::State_HasFocus ? QPen(theme::kPrimary, 2) : QPen(theme::kBorder));
    painter->setBrush(theme::kSurface);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    paintCheckBox(painter, checkBoxRect(option.rect), checked, option.widget);
    if (m_hasRowMenu)
        paintIconButton(painter, menuRect(option.rect), QStringLiteral("more_vert"));
    if (m_tileMode) {
        paintTile(painter, card, product, low);
    } else {
        paintIconButton(painter, detailsRect(option.rect), QStringLiteral("info"));
        paintCompact(painter, card, product, low);
    }
    painter->restore();
}

// Places the thumbnail after the box column, 6 + 36 + 4 pixels in, and four text lines between it
// and the buttons, centred as a block. With a line spacing of 17, each line is 19, so the block of
// 76 starts (104 − 76) / 2 = 14 pixels below the card's top.
void ProductCardDelegate::paintCompact(QPainter* painter, const QRect& card, const Product& product, bool low) const
{
    const int imageLeft = card.left() + 6 + kButton + 4;
    painter->drawPixmap(imageLeft, card.top() + (card.height() - kCardImage) / 2,
                        m_thumbnails.thumbnail(product, kCardImage));
    const int left = imageLeft + kCardImage + kProductDelegatesPadding;
    // Keeps clear of the details button, the menu button when there is one, and 4 more pixels.
    const int right = card.right() - 6 - kButton - (m_hasRowMenu ? kButton : 0) - 4;
    const int width = right - left;
    const QFont base = painter->font();
    const QFont bold = weighted(base, QFont::DemiBold);
    const int line = QFontMetrics(base).lineSpacing() + 2;
    int y = card.top() + (card.height() - 4 * line) / 2;

    painter->setFont(bold);
    drawLine(painter, QRect(left, y, width, line), product.name, theme::kText);
    y += line;
    painter->setFont(base);
    QString ids = QStringLiteral("ID: ") + product.id;
    // The barcode part is left out when the product has none.
    if (!product.barcode.isEmpty())
        ids += QStringLiteral(" · Barcode: ") + product.barcode;
    drawLine(painter, QRect(left, y, width, line), ids, theme::kMutedText);
    y += line;
    drawLine(painter, QRect(left, y, width, line), product.category + QStringLiteral(" · ") + product.unit,
             theme::kMutedText);
    y += line;
    painter->setFont(bold);
    // The price and stock line turns the error colour when the model's LowStockRole marks the
    // product.
    drawLine(painter, QRect(left, y, width, line),
             ReceiptService::money(product.price) + QStringLiteral(" · stok ") + productStockText(product),
             low ? theme::kError : theme::kText);
    painter->setFont(base);
}

// Puts the picture at the top beside the box column, with the name in up to two lines and the id
// to its right. The price and stock lines are anchored to the card's bottom, so the name's height
// does not move them.
void ProductCardDelegate::paintTile(QPainter* painter, const QRect& card, const Product& product, bool low) const
{
    const int imageLeft = card.left() + 6 + kButton + 2;
    const int imageTop = card.top() + kProductDelegatesPadding;
    painter->drawPixmap(imageLeft, imageTop, m_thumbnails.thumbnail(product, kCardImage));
    const int left = imageLeft + kCardImage + kProductDelegatesPadding;
    const int right = card.right() - kProductDelegatesPadding - (m_hasRowMenu ? kButton : 0);
    // Clamped at zero, so a very narrow tile does not get a negative text width.
    const int width = std::max(0, right - left);
    const QFont base = painter->font();
    const QFont bold = weighted(base, QFont::DemiBold);
    const QFontMetrics boldMetrics(bold);

    painter->setFont(bold);
    painter->setPen(theme::kText);
    const QRect nameArea(left, imageTop, width, 2 * boldMetrics.lineSpacing());
    QString name = product.name;
    // When the wrapped name needs more than two bold lines, characters are chopped from the end
    // until the name plus an ellipsis fits. The loop stops at one character, so a name that never
    // fits still shows its first letter and the ellipsis. The 1000-pixel height only lets the
    // measurement wrap freely.
    if (boldMetrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, name).height() > nameArea.height()) {
        while (
            name.size() > 1 &&
            boldMetrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, name + QStringLiteral("…")).height() >
                nameArea.height())
            name.chop(1);
        name += QStringLiteral("…");
    }
    painter->drawText(nameArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
    painter->setFont(base);
    const int line = QFontMetrics(base).lineSpacing() + 2;
    // The id sits 3 pixels below the two-line name area, whether the name used one line or two.
    drawLine(painter, QRect(left, nameArea.bottom() + 3, width, line), product.id, theme::kMutedText);

    const int bottomWidth = card.width() - 2 * kProductDelegatesPadding;
    // The stock line sits 12 pixels above the card's bottom and the price line directly above it;
    // both span the card's width less the padding on each side.
    const int stockTop = card.bottom() - kProductDelegatesPadding - line;
    const QFont price = weighted(base, QFont::Bold);
    painter->setFont(price);
    const int priceLine = QFontMetrics(price).lineSpacing() + 2;
    drawLine(painter, QRect(card.left() + kProductDelegatesPadding, stockTop - priceLine, bottomWidth, priceLine),
             ReceiptService::money(product.price), theme::kPrimary);
    painter->setFont(base);
    drawLine(painter, QRect(card.left() + kProductDelegatesPadding, stockTop, bottomWidth, line),
             product.category + QStringLiteral(" · ") + product.unit + QStringLiteral(" · Stok ") +
                 productStockText(product),
             low ? kTileLowStock : kTileStock);
}

bool ProductCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    // Space toggles the tick through the model's CheckStateRole; other keys return false, so the
    // view handles them.
    if (event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return false;
    }
    // Presses and double-clicks are reported as handled, so only a left-button release acts. The
    // box is tested first, then the menu, then details; on a tile the details area covers the
    // whole card, so this order keeps the box and menu reachable.
    if (event->type() != QEvent::MouseButtonRelease)
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    // The id comes from the model's ProductIdRole and is what both signals carry.
    const QString id = index.data(ProductListModel::ProductIdRole).toString();
    if (checkBoxRect(option.rect).contains(at)) {
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    if (m_hasRowMenu && menuRect(option.rect).contains(at)) {
        Q_EMIT menuRequested(id, mouse->globalPosition().toPoint());
        return true;
    }
    if (detailsRect(option.rect).contains(at)) {
        Q_EMIT detailsRequested(id);
        return true;
    }
    return false;
}

// Picks the tooltip by the same rectangles editorEvent uses. The menu is tested first, then
// details only on compact cards, because on a tile it would cover the box, and then the box, whose
// tooltip names the product id. Anywhere else, the default handling answers.
bool ProductCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const ProductListModel* model = productModel(index);
    if (!model)
        return false;
    const QString name = model->productAt(index.row()).name;
    QString tip;
    if (m_hasRowMenu && menuRect(option.rect).contains(event->pos()))
        tip = QStringLiteral("Aksi produk ") + name;
    else if (!m_tileMode && detailsRect(option.rect).contains(event->pos()))
        tip = QStringLiteral("Rincian ") + name;
    else if (checkBoxRect(option.rect).contains(event->pos()))
        tip = QStringLiteral("Pilih ") + model->productAt(index.row()).id;
    if (tip.isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

}  // namespace tessaly

#include "moc_product_delegates.cpp"
