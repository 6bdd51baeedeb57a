/*
 * Shows StockListRow values in a QListView through a list model and a custom delegate. setRows
 * resets the model. The delegate reads the model's rows directly to paint, in order, the badge
 * from the left, the trailing text or chevron from the right, and the title and subtitle lines in
 * the space between. The model gives the title for display and accessibility and the subtitle as a
 * tooltip. The view turns a click, or Enter on the current row, into rowChosen with the row's
 * position.
 */
#include "pages/purchasing_stock/stock_list_view.h"

#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tessaly {

class StockListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<StockListRow> rows)
    {
        // A full reset on every set drops old indexes and the selection, so no stale position
        // points into the new rows.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<StockListRow>& rows() const { return m_rows; }

    // The list is flat: a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The range check means a stale index returns an empty value instead of reading past the
        // rows.
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const StockListRow& row = m_rows.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return row.title;
        if (role == Qt::ToolTipRole)
            return row.subtitle;
        return {};
    }

private:
    QList<StockListRow> m_rows;
};

namespace {

constexpr int kStockRowHeight = 80;
constexpr int kStockBadgeSize = 36;
constexpr int kStockBadgeGroundAlpha = 31;  // 12 % of 255
const QColor kStockInColour{0x2E, 0x7D, 0x32};
const QColor kStockOutColour{0xC6, 0x28, 0x28};

class StockRowDelegate final : public QStyledItemDelegate {
public:
    // The delegate keeps a reference to the model. Both are parented to the view, so the model
    // lives as long as the delegate does.
    StockRowDelegate(const StockListModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Every row is 80 pixels tall, which suits setUniformItemSizes in the view.
        return {option.rect.width(), kStockRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows are read straight from the model rather than through data(), which exposes only the
        // title and the subtitle.
        const StockListRow& row = m_model.rows().at(index.row());
        painter->save();
        // Selected and hovered rows share the same background fill.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(option.rect, theme::kPageBackground);
        QRect area = option.rect.adjusted(2 * theme::kGrid, theme::kGrid, -2 * theme::kGrid, -theme::kGrid);
        // Order matters: the badge narrows the area from the left, the end part narrows it from
        // the right, and the texts get what remains.
        if (row.badge != StockListRow::Badge::None)
            area.setLeft(paintBadge(painter, area, row.badge) + 2 * theme::kGrid);
        // With neither trailing text nor chevron, paintEnd returns the area's right edge, so the
        // texts still lose 2 * kGrid on the right.
        area.setRight(paintEnd(painter, option, area, row) - 2 * theme::kGrid);
        paintTexts(painter, option, area, row);
        // The divider is drawn only under rows that have another row below them, so the last row
        // has none.
        if (index.row() + 1 < m_model.rowCount()) {
            painter->setPen(theme::kBorder);
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        }
        painter->restore();
    }

private:
    const StockListModel& m_model;

    // Returns the badge's right edge.
    static int paintBadge(QPainter* painter, const QRect& area, StockListRow::Badge badge)
    {
        // Every badge other than In paints red; paint reaches here only for In or Out.
        const QColor colour = badge == StockListRow::Badge::In ? kStockInColour : kStockOutColour;
        QColor ground = colour;
        ground.setAlpha(kStockBadgeGroundAlpha);
        const QRect circle(area.left(), area.center().y() - kStockBadgeSize / 2, kStockBadgeSize, kStockBadgeSize);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        painter->drawEllipse(circle);
        const QString glyph = badge == StockListRow::Badge::In ? QStringLiteral("add") : QStringLiteral("remove");
        // An 8-pixel inset leaves a 20-pixel glyph inside the 36-pixel circle.
        iconNamed(glyph, colour).paint(painter, circle.adjusted(8, 8, -8, -8));
        return circle.right();
    }

    // Paints the trailing text or chevron; returns the left edge of what it painted.
    static int paintEnd(QPainter* painter, const QStyleOptionViewItem& option, const QRect& area,
                        const StockListRow& row)
    {
        if (row.chevron) {
            // The chevron is a 24 by 24 square at the right edge, centred vertically.
            const QRect chevron(area.right() - 24, area.center().y() - 12, 24, 24);
            iconNamed(QStringLiteral("chevron_right"), theme::kMutedText).paint(painter, chevron);
            return chevron.left();
        }
        if (row.trailing.isEmpty())
            return area.right();
        QFont font = option.font;
        // The trailing text uses 85 % of the item font, so a 10-point font gives 8.5 points.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(theme::kText);
        const int width = QFontMetrics(font).horizontalAdvance(row.trailing);
        const QRect box(area.right() - width, area.top(), width, area.height());
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, row.trailing);
        return box.left();
    }

    static void paintTexts(QPainter* painter, const QStyleOptionViewItem& option, const QRect& area,
                           const StockListRow& row)
    {
        QFont titleFont = option.font;
        titleFont.setWeight(QFont::DemiBold);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics lineMetrics(option.font);
        // The block is always sized for a title plus two subtitle lines. A one-line subtitle
        // therefore sits higher than the centre, leaving the third line's space empty.
        const int height = titleMetrics.height() + 2 * lineMetrics.height();
        int top = area.center().y() - height / 2;
        painter->setFont(titleFont);
        painter->setPen(theme::kText);
        painter->drawText(QRect(area.left(), top, area.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(row.title, Qt::ElideRight, area.width()));
        top += titleMetrics.height();
        painter->setFont(option.font);
        painter->setPen(theme::kMutedText);
        // Only the first two subtitle lines are painted; any further lines are dropped. Each
        // painted line is elided to the width.
        for (const QString& line : row.subtitle.split(QLatin1Char('\n')).mid(0, 2)) {
            painter->drawText(QRect(area.left(), top, area.width(), lineMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              lineMetrics.elidedText(line, Qt::ElideRight, area.width()));
            top += lineMetrics.height();
        }
    }
};

}  // namespace

StockListView::StockListView(const QString& objectName, QWidget* parent)
    : QListView(parent), m_model(new StockListModel(this))
{
    setObjectName(objectName);
    setModel(m_model);
    setItemDelegate(new StockRowDelegate(*m_model, this));
    setUniformItemSizes(true);
    // Mouse tracking lets the MouseOver state update, which the delegate uses for its hover fill.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { Q_EMIT rowChosen(index.row()); });
}

void StockListView::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentIndex().isValid()) {
        event->accept();
        // Enter on a valid row is accepted even when auto-repeated, but only the first press
        // emits, so holding the key chooses the row once.
        if (!event->isAutoRepeat())
            Q_EMIT rowChosen(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

void StockListView::setRows(QList<StockListRow> rows)
{
    m_model->setRows(std::move(rows));
}

qsizetype StockListView::rowCount() const
{
    return m_model->rows().size();
}

// QList::at does no checking, so the position must lie in 0..rowCount()-1.
const StockListRow& StockListView::rowAt(qsizetype position) const
{
    return m_model->rows().at(position);
}

}  // namespace tessaly

#include "moc_stock_list_view.cpp"
