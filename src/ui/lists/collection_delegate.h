#pragma once

#include "ui/lists/master_columns.h"

#include <QList>
#include <QStyledItemDelegate>

namespace tessaly {

struct CollectionRow;

// Draws the rows of a CollectionModel: each row's selection box in the first 48 pixels, then either the row's
// cells under the page's columns (list mode with room for columns, 64 pixels high) or a tile with avatar, bold
// title, subtitle lines and chip. In list mode a one-pixel line follows each row; in card mode each row is a card
// with 8 pixels below it. A press on the box or Space ticks or clears it; a press on the row menu asks for it.
class CollectionDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CollectionDelegate(QObject* parent = nullptr);

    void setColumns(QList<MasterColumn> columns) { m_columns = std::move(columns); }
    void setListMode(bool listMode) { m_listMode = listMode; }
    void setShowsColumns(bool showsColumns) { m_showsColumns = showsColumns; }
    // How many subtitle lines a tile has room for; the rows of one list are all as high.
    void setSubtitleLines(int lines) { m_subtitleLines = lines; }
    void setHasRowMenu(bool hasRowMenu) { m_hasRowMenu = hasRowMenu; }
    // Tiles narrower than this put their chip and menu on a line of their own below, right-aligned; 0: never.
    void setNarrowTileWidth(int width) { m_narrowTileWidth = width; }
    // Whether a tile of that width puts its chip and menu below.
    bool wrapsTrailing(int tileWidth) const;

    bool showsCells() const { return m_listMode && m_showsColumns && !m_columns.isEmpty(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a row of that rectangle has its box and its menu button.
    QRect checkBoxRect(const QRect& row) const;
    QRect menuRect(const QRect& row) const;
    // "Pilih <id>".
    static QString checkBoxToolTip(const QModelIndex& index);

Q_SIGNALS:
    void menuRequested(const QString& itemId, const QPoint& globalPosition);

private:
    QList<MasterColumn> m_columns;
    bool m_listMode = false;
    bool m_showsColumns = false;
    int m_subtitleLines = 1;
    bool m_hasRowMenu = false;
    int m_narrowTileWidth = 0;

    // The row without the gap below a card or the line below a list row.
    QRect rowRect(const QRect& item) const;
    void paintCells(QPainter* painter, const QStyleOptionViewItem& option, const QRect& row,
                    const CollectionRow& content) const;
    void paintTile(QPainter* painter, const QStyleOptionViewItem& option, const QRect& row,
                   const CollectionRow& content) const;
};

}  // namespace tessaly
