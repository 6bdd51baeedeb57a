#pragma once

#include "ui/lists/master_columns.h"

#include <QListView>

namespace tessaly {

class CollectionDelegate;
class CollectionModel;

// The rows of a list page over a CollectionModel, drawn by a CollectionDelegate: only the rows in sight are drawn,
// all rows of a list are as high, so a list of 100,000 items scrolls like one of 100. The arrow keys move between
// rows and Space ticks the current row's box.
class CollectionView final : public QListView {
    Q_OBJECT

public:
    explicit CollectionView(const QString& page, QWidget* parent = nullptr);

    CollectionDelegate* delegate() const { return m_delegate; }
    void setListMode(bool listMode);
    void setShowsColumns(bool showsColumns);
    void setSubtitleLines(int lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

Q_SIGNALS:
    void menuRequested(const QString& itemId, const QPoint& globalPosition);

private:
    CollectionDelegate* m_delegate;
    // Whether the tiles put their chip and menu below at the last layout.
    bool m_trailingWrapped = false;

    void relayout();
};

}  // namespace tessaly
