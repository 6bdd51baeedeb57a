#pragma once

#include "ui/lists/master_columns.h"

#include <QList>
#include <QStyledItemDelegate>

#include <optional>

namespace tessaly {

struct CollectionRow;

// Draws the rows of a CollectionModel: each row's selection box in the first 48 pixels, then either the row's
// cells under the page's columns (list mode with room for columns, 64 pixels high) or a tile with avatar, bold
// title, subtitle lines and chip. In list mode a one-pixel line follows each row; in card mode each row is a card
// with 8 pixels below it. A press on the box or Space ticks or clears it; a press on the row menu asks for it; a
// click on a clickable column's cell, on the subtitle line standing for it, or on a tile's button is reported as a
// click on that part. Cells show the tooltips their row gives them, and so do the avatar, the subtitle lines and
// the menu of a tile standing for a column.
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
    // The part of the row drawn in the option's rectangle that answers a click at the position: a clickable
    // column's label or a tile button's name; empty for none.
    QString clickablePartAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& position) const;
    // Where the part of that name (a column's label or a tile button's name) lies in the row drawn in the
    // option's rectangle; null when the row does not show it.
    QRect partRect(const QStyleOptionViewItem& option, const QModelIndex& index, const QString& part) const;

Q_SIGNALS:
    void menuRequested(const QString& itemId, const QPoint& globalPosition);
    void partClicked(const QString& itemId, const QString& part);

private:
    // Where a tile puts its elements; null rectangles for those it does not show.
    struct TileLayout {
        QRect avatar;
        QRect menu;
        QList<QRect> actions;
        QRect chip;
        QRect title;
        QList<QRect> lines;
    };
    // A cell, a subtitle line, the avatar or a button, with its name and tooltip.
    struct RowPart {
        QRect area;
        QString name;
        bool clickable = false;
        QString toolTip;
    };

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
    void paintTile(QPainter* painter, const QStyleOptionViewItem& option, const CollectionRow& content) const;
    TileLayout tileLayout(const QStyleOptionViewItem& option, const CollectionRow& content) const;
    QList<RowPart> parts(const QStyleOptionViewItem& option, const CollectionRow& content) const;
    // The part at the position, if any.
    std::optional<RowPart> partAt(const QStyleOptionViewItem& option, const CollectionRow& content,
                                  const QPoint& position) const;
    qsizetype columnIndex(const QString& label) const;
    // A tile with buttons of its own shows them instead of the row menu.
    bool showsMenu(const CollectionRow& content) const;
};

}  // namespace tessaly
