#pragma once

#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace tessaly {

struct Product;

// Draws the till's products: in the grid a card with the picture at 68 pixels, the name (two lines at most),
// category · unit, the price in bold and the stock line; in the list a row with the picture at 40 pixels, the name,
// category · stock and the price at the end. The stock line is red and bold at or below the minimum stock; products
// without stock are drawn faded.
class PosProductDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kTileGap = 12;
    static constexpr int kGridImage = 68;
    static constexpr int kListImage = 40;
    static constexpr int kListRowHeight = 64;

    explicit PosProductDelegate(QObject* parent = nullptr);

    void setListMode(bool listMode) { m_listMode = listMode; }
    void setTileSize(QSize size) { m_tileSize = size; }
    bool listMode() const { return m_listMode; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the picture of the item in that rectangle is drawn.
    QRect imageRect(const QRect& item) const;
    // "Stok 12.0" for a stock above 0, else "Stok habis".
    static QString stockText(double stock);
    // The height a card needs in this font to hold everything it shows, paddings included.
    static int tileContentHeight(const QFont& font);

private:
    bool m_listMode = false;
    QSize m_tileSize{240, 178};
    // Thumbnails by path and size; only those in sight are ever made.
    mutable QCache<QString, QPixmap> m_thumbnails{400};

    QPixmap thumbnail(const Product& product, int size) const;
    void paintTile(QPainter* painter, const QRect& card, const Product& product) const;
    void paintRow(QPainter* painter, const QRect& row, const Product& product) const;
};

}  // namespace tessaly
