#pragma once

#include "core/json.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

namespace tessaly {

// The recommendation rows as a list: the display text is the card's title; the card's two lines come under
// LinesRole. Each card is made only while it is drawn, so 20,000 rows open as fast as 20.
class RecommendationListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { LinesRole = Qt::UserRole + 1 };

    explicit RecommendationListModel(QList<Json> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Json> m_rows;
};

// Draws a recommendation as a card: an inventory icon, the bold title and the two muted lines.
class RecommendationCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tessaly
