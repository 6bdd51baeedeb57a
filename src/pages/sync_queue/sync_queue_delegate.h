#pragma once

#include <QStyledItemDelegate>

namespace tessaly {

// Draws the lines of a SyncQueueModel for a list of a fixed width: an error or clock icon, the title (at most two
// lines), the subtitle in full, and at the right the action: the text button "Verifikasi tutup buku" for a closing,
// else the menu button "Tindakan antrean". A line after every line but the last. A press on the action asks for it.
class SyncQueueDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SyncQueueDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the line of that rectangle has its action.
    static QRect actionRect(const QRect& item, bool verifiesClosing, const QFont& font);
    static QString verifyClosingText();

Q_SIGNALS:
    // The action of the line was pressed; globalPosition is the action's lower left corner.
    void actionRequested(const QModelIndex& index, const QPoint& globalPosition);
};

}  // namespace tessaly
