#pragma once

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace tessaly {

struct Product;

// Thumbnails of the products in sight, by picture path and size.
class ProductThumbnails {
public:
    QPixmap thumbnail(const Product& product, int size) const;

private:
    mutable QCache<QString, QPixmap> m_cache{400};
};

// The cells of the products table that are more than text: the picture at 46 pixels, the name in semi-bold and,
// for those who may change products, the row menu's button. A press on the name asks for the details, one on the
// menu button for the row menu.
class ProductCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ProductCellDelegate(QObject* parent = nullptr);

    void setHasRowMenu(bool hasRowMenu) { m_hasRowMenu = hasRowMenu; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    ProductThumbnails m_thumbnails;
    bool m_hasRowMenu = false;
};

// A product as a compact card (the list below 720 pixels: box, picture at 64 pixels, name, id and barcode,
// category and unit, price and stock, the details button and the row menu) or as a tile of the grid (box, picture,
// name in two lines and id, the row menu; price and the stock line at the bottom). Presses on the box tick it, on
// the details button (or anywhere on a tile) ask for the details, on the menu button for the row menu.
class ProductCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kCompactHeight = 104;
    static constexpr int kCompactGap = 10;
    static constexpr int kTileMaxWidth = 320;
    static constexpr int kTileHeight = 144;
    static constexpr int kTileGap = 12;
    // The stock line of a tile low on stock.
    static inline const QColor kTileLowStock{0x9B, 0x57, 0x00};
    static inline const QColor kTileStock{0x52, 0x65, 0x77};

    explicit ProductCardDelegate(QObject* parent = nullptr);

    void setTileMode(bool tileMode) { m_tileMode = tileMode; }
    void setTileWidth(int width) { m_tileWidth = width; }
    void setHasRowMenu(bool hasRowMenu) { m_hasRowMenu = hasRowMenu; }
    bool tileMode() const { return m_tileMode; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The card within the item's rectangle and its buttons.
    QRect cardRect(const QRect& item) const;
    QRect checkBoxRect(const QRect& item) const;
    QRect detailsRect(const QRect& item) const;
    QRect menuRect(const QRect& item) const;

Q_SIGNALS:
    void detailsRequested(const QString& productId);
    void menuRequested(const QString& productId, const QPoint& globalPosition);

private:
    ProductThumbnails m_thumbnails;
    bool m_tileMode = false;
    int m_tileWidth = kTileMaxWidth;
    bool m_hasRowMenu = false;

    void paintCompact(QPainter* painter, const QRect& card, const Product& product, bool low) const;
    void paintTile(QPainter* painter, const QRect& card, const Product& product, bool low) const;
};

}  // namespace tessaly
