#pragma once

#include "ui/lists/master_columns.h"

#include <QListView>

namespace tessaly {

class CollectionDelegate;
class CollectionModel;

// The rows of a list page over a CollectionModel, drawn by a CollectionDelegate: only the rows in sight are drawn,
// all rows of a list are as high, so a list of 100,000 items scrolls like one of 100. The arrow keys move between
// rows and Space ticks the current row's box. The pointer turns into a hand over the parts that answer a click.
class CollectionView final : public QListView {
    Q_OBJECT

public:
    explicit CollectionView(const QString& page, QWidget* parent = nullptr);

    CollectionDelegate* delegate() const { return m_delegate; }
    void setListMode(bool listMode);
    void setShowsColumns(bool showsColumns);
    void setSubtitleLines(int lines);
    // Where a part of the index's row lies (CollectionDelegate::partRect), in the viewport's coordinates.
    QRect partRect(const QModelIndex& index, const QString& part) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

Q_SIGNALS:
    void menuRequested(const QString& itemId, const QPoint& globalPosition);
    // A clickable part of the item's row was clicked: a column's label ("ID", "Foto") or a tile button's name.
    void partClicked(const QString& itemId, const QString& part);

private:
    CollectionDelegate* m_delegate;
    // Whether the tiles put their chip and menu below at the last layout.
    bool m_trailingWrapped = false;

    void relayout();
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;
};

}  // namespace tessaly
