/*
 * Shows a list of JSON objects as rows with an icon, texts and inline buttons. The model keeps the
 * objects and builds each StockActionRow through the caller's RowMaker only when it is first asked
 * for, then caches it. Painting and hit testing both come from actionRowLayout, so clicks, the
 * hover cursor and tooltips find the exact button that was painted there. Below 600 pixels of view
 * width the rows switch to a narrow layout with the buttons under the texts. Rows marked busy
 * paint their buttons muted and refuse presses. pressButton is the only place that emits
 * buttonPressed. addStockListPages builds a stacked panel whose first page shows a busy bar.
 */
#include "pages/purchasing_stock/stock_transfer_list_view.h"

#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tessaly {

class StockActionListModel final : public QAbstractListModel {
public:
    StockActionListModel(StockActionListView::RowMaker makeRow, QObject* parent)
        : QAbstractListModel(parent), m_makeRow(std::move(makeRow))
    {
    }

    void setObjects(QList<Json> objects)
    {
        // The reset clears the cached rows, the made count and every busy mark. Busy flags are
        // kept by position, so they must not carry over to new objects at the same positions.
        beginResetModel();
        m_objects = std::move(objects);
        // One empty slot per object; slots are filled lazily by row().
        m_rows = QList<std::optional<StockActionRow>>(m_objects.size());
        m_made = 0;
        m_busy.clear();
        endResetModel();
    }

    qsizetype size() const { return m_objects.size(); }
    const Json& object(qsizetype position) const { return m_objects.at(position); }
    qsizetype made() const { return m_made; }

    // The first request for a position calls the RowMaker and counts it in m_made; later requests
    // reuse the cache. The returned reference stays valid until the next setObjects.
    const StockActionRow& row(qsizetype position) const
    {
        std::optional<StockActionRow>& row = m_rows[position];
        if (!row) {
            row = m_makeRow(m_objects.at(position));
            ++m_made;
        }
        return *row;
    }

    bool isBusy(qsizetype position) const { return m_busy.contains(position); }
    // Only the changed row is signalled, so only that row repaints with its buttons enabled or
    // muted.
    void setBusy(qsizetype position, bool busy)
    {
        if (busy)
            m_busy.insert(position);
        else
            m_busy.remove(position);
        const QModelIndex changed = index(int(position));
        Q_EMIT dataChanged(changed, changed);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(size()); }
    // Accessibility queries also go through row(), so they build rows and count toward made().
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return row(index.row()).title;
        if (role == Qt::AccessibleDescriptionRole)
            return row(index.row()).subtitle;
        return {};
    }

private:
    StockActionListView::RowMaker m_makeRow;
    QList<Json> m_objects;
    // Mutable so the const row() can fill the cache.
    mutable QList<std::optional<StockActionRow>> m_rows;
    mutable qsizetype m_made = 0;
    QSet<qsizetype> m_busy;
};

namespace {

constexpr int kActionIconSize = 24;
constexpr int kActionButtonHeight = 32;
constexpr int kActionButtonGap = 4;
constexpr int kActionTextPadding = 12;
// Views narrower than this switch to the narrow row layout.
constexpr int kActionNarrowWidth = 600;

// Where a row's parts go; the same for painting and for finding what a click hit.
struct ActionRowLayout {
    QRect icon;
    QRect texts;
    // Kept in row.buttons order in both layouts, so index i here is button i of the row.
    QList<QRect> buttons;
};

QFont titleFontOf(const QFont& base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

int buttonWidth(const StockRowButton& button, const QFont& font)
{
    // An icon-only button is a 32 by 32 square. A text button is its semi-bold text width plus 12
    // pixels on each side, so 60 pixels of text give 84.
    if (button.text.isEmpty())
        return kActionButtonHeight;
    return QFontMetrics(titleFontOf(font)).horizontalAdvance(button.text) + 2 * kActionTextPadding;
}

int textsHeight(const QFont& font, int subtitleLines)
{
    return QFontMetrics(titleFontOf(font)).height() + subtitleLines * QFontMetrics(font).height();
}

ActionRowLayout actionRowLayout(const StockActionRow& row, const QRect& rect, const QFont& font, int subtitleLines,
                                bool narrow)
{
    ActionRowLayout layout;
    const QRect area = rect.adjusted(2 * theme::kGrid, theme::kGrid, -2 * theme::kGrid, -theme::kGrid);
    const int texts = textsHeight(font, subtitleLines);
    // In the wide layout the icon is centred vertically; in the narrow layout it sits at the top
    // beside the texts.
    layout.icon = QRect(area.left(), area.top() + (narrow ? 0 : (area.height() - kActionIconSize) / 2), kActionIconSize,
                        kActionIconSize);
    const int textLeft = layout.icon.right() + 2 * theme::kGrid;
    if (narrow) {
        // Narrow: the texts span from after the icon to the right edge. The buttons run left to
        // right on a line one kGrid below the texts.
        layout.texts = QRect(textLeft, area.top(), area.right() - textLeft, texts);
        int x = textLeft;
        const int y = layout.texts.bottom() + theme::kGrid;
        for (const StockRowButton& button : row.buttons) {
            layout.buttons.append(QRect(x, y, buttonWidth(button, font), kActionButtonHeight));
            x += layout.buttons.last().width() + kActionButtonGap;
        }
        return layout;
    }
    // Wide: buttons are placed from the right edge leftwards with 4-pixel gaps and prepended, so
    // the list keeps row order. With a right edge of 500 and widths 84 and 32, the buttons land at
    // 380–464 and 468–500, and x ends at 376.
    int x = area.right();
    const int y = area.top() + (area.height() - kActionButtonHeight) / 2;
    for (qsizetype i = row.buttons.size() - 1; i >= 0; --i) {
        const int width = buttonWidth(row.buttons.at(i), font);
        layout.buttons.prepend(QRect(x - width, y, width, kActionButtonHeight));
        x -= width + kActionButtonGap;
    }
    // The texts stop one kGrid short of the leftmost button, or reach the right edge when there
    // are no buttons.
    const int textRight = row.buttons.isEmpty() ? area.right() : x - theme::kGrid;
    layout.texts = QRect(textLeft, area.top() + (area.height() - texts) / 2, textRight - textLeft, texts);
    return layout;
}

int actionRowHeight(const QFont& font, int subtitleLines, bool narrow)
{
    const int texts = textsHeight(font, subtitleLines);
    // This must agree with actionRowLayout. Narrow height is the texts, a gap and a button row;
    // wide height is the taller of the texts and a button. Both add kGrid above and below.
    const int content = narrow ? texts + theme::kGrid + kActionButtonHeight : std::max(texts, kActionButtonHeight);
    return content + 2 * theme::kGrid;
}

class ActionRowDelegate final : public QStyledItemDelegate {
public:
    // The delegate holds references to the view's line count and narrow flag, so a change made in
    // resizeEvent shows up without rebuilding the delegate.
    ActionRowDelegate(const StockActionListModel& model, const int& subtitleLines, const bool& narrow, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_subtitleLines(subtitleLines), m_narrow(narrow)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), actionRowHeight(option.font, m_subtitleLines, m_narrow)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const StockActionRow& row = m_model.row(index.row());
        // A busy row keeps its buttons visible but paints them in the muted, disabled look.
        const bool busy = m_model.isBusy(index.row());
        const ActionRowLayout layout = actionRowLayout(row, option.rect, option.font, m_subtitleLines, m_narrow);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Only selection fills the row; hover does not, unlike in StockListView.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, theme::kPageBackground);
        iconNamed(row.icon, row.iconColour).paint(painter, layout.icon);
        paintTexts(painter, option.font, layout.texts, row);
        for (qsizetype i = 0; i < row.buttons.size(); ++i)
            paintButton(painter, option.font, layout.buttons.at(i), row.buttons.at(i), !busy);
        if (index.row() + 1 < m_model.size()) {
            painter->setPen(theme::kBorder);
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        }
        painter->restore();
    }

private:
    const StockActionListModel& m_model;
    const int& m_subtitleLines;
    const bool& m_narrow;

    void paintTexts(QPainter* painter, const QFont& font, const QRect& area, const StockActionRow& row) const
    {
        const QFont titleFont = titleFontOf(font);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics lineMetrics(font);
        int top = area.top();
        painter->setFont(titleFont);
        painter->setPen(theme::kText);
        painter->drawText(QRect(area.left(), top, area.width(), titleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(row.title, Qt::ElideRight, area.width()));
        top += titleMetrics.height();
        painter->setFont(font);
        painter->setPen(theme::kMutedText);
        // Subtitle lines beyond the configured count are dropped.
        for (const QString& line : row.subtitle.split(QLatin1Char('\n')).mid(0, m_subtitleLines)) {
            painter->drawText(QRect(area.left(), top, area.width(), lineMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              lineMetrics.elidedText(line, Qt::ElideRight, area.width()));
            top += lineMetrics.height();
        }
    }

    static void paintButton(QPainter* painter, const QFont& font, const QRect& box, const StockRowButton& button,
                            bool enabled)
    {
        const QColor colour = enabled ? theme::kPrimary : theme::kMutedText;
        if (button.text.isEmpty()) {
            // A 6-pixel inset leaves a 20-pixel glyph inside the 32-pixel square.
            const QRect glyph = box.adjusted(6, 6, -6, -6);
            iconNamed(button.icon, colour)
                .paint(painter, glyph, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
            return;
        }
        QPainterPath outline;
        // Half-pixel insets keep the antialiased pill edge inside the box. The radius is half the
        // height, which makes the ends fully round.
        outline.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2.0, box.height() / 2.0);
        QColor ground = colour;
        ground.setAlpha(enabled ? 28 : 18);
        painter->fillPath(outline, ground);
        painter->setFont(titleFontOf(font));
        painter->setPen(colour);
        painter->drawText(box, Qt::AlignCenter, button.text);
    }
};

}  // namespace

StockActionListView::StockActionListView(const QString& objectName, int subtitleLines, RowMaker makeRow,
                                         QWidget* parent)
    : QListView(parent), m_model(new StockActionListModel(std::move(makeRow), this)), m_subtitleLines(subtitleLines)
{
    setObjectName(objectName);
    setModel(m_model);
    // The delegate is given the member variables themselves, which it reads on every paint.
    setItemDelegate(new ActionRowDelegate(*m_model, m_subtitleLines, m_narrow, this));
    setUniformItemSizes(true);
    // Rows are as wide as the view: laid out again whenever it is resized, never scrolled sideways.
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void StockActionListView::setObjects(QList<Json> objects)
{
    m_model->setObjects(std::move(objects));
}

qsizetype StockActionListView::rowCount() const
{
    return m_model->size();
}

const Json& StockActionListView::objectAt(qsizetype position) const
{
    return m_model->object(position);
}

const StockActionRow& StockActionListView::rowAt(qsizetype position) const
{
    return m_model->row(position);
}

qsizetype StockActionListView::madeRows() const
{
    return m_model->made();
}

void StockActionListView::setBusy(qsizetype position, bool busy)
{
    m_model->setBusy(position, busy);
}

bool StockActionListView::isBusy(qsizetype position) const
{
    return m_model->isBusy(position);
}

// An out-of-range position, a busy row or an unknown key returns false without emitting. Mouse
// releases also come through here, so the busy check covers clicks too.
bool StockActionListView::pressButton(qsizetype position, const QString& key)
{
    if (position < 0 || position >= rowCount() || isBusy(position))
        return false;
    for (const StockRowButton& button : rowAt(position).buttons) {
        if (button.key == key) {
            Q_EMIT buttonPressed(position, key);
            return true;
        }
    }
    return false;
}

std::pair<int, int> StockActionListView::buttonAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {-1, -1};
    const ActionRowLayout layout =
        actionRowLayout(rowAt(index.row()), visualRect(index), font(), m_subtitleLines, m_narrow);
    for (qsizetype i = 0; i < layout.buttons.size(); ++i) {
        if (layout.buttons.at(i).contains(point))
            return {index.row(), int(i)};
    }
    // (row, -1) means the point is on a row but not on one of its buttons; (-1, -1) means it is on
    // no row.
    return {index.row(), -1};
}

void StockActionListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The hit test runs before the base handler, using the release position.
    const auto [row, button] = buttonAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    // Only the left button presses; whether the row is busy is left to pressButton.
    if (event->button() == Qt::LeftButton && row >= 0 && button >= 0)
        pressButton(row, rowAt(row).buttons.at(button).key);
}

void StockActionListView::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, button] = buttonAt(event->position().toPoint());
    // The pointing hand shows only over a button of a row that is not busy.
    viewport()->setCursor(row >= 0 && button >= 0 && !isBusy(row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

bool StockActionListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [row, button] = buttonAt(help->pos());
        const QString tip = row >= 0 && button >= 0 ? rowAt(row).buttons.at(button).toolTip : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Tooltip events are always consumed here. Outside a button, or on a button with an empty
        // tooltip, any tooltip is hidden.
        return true;
    }
    return QListView::viewportEvent(event);
}

void StockActionListView::resizeEvent(QResizeEvent* event)
{
    const bool narrow = width() < kActionNarrowWidth;
    // Rows are laid out again only when the width crosses the threshold. Going from 700 to 650
    // does nothing; going from 650 to 590 switches to narrow and applies the new row heights.
    if (narrow != m_narrow) {
        m_narrow = narrow;
        scheduleDelayedItemsLayout();
    }
    QListView::resizeEvent(event);
}

QStackedWidget* addStockListPages(QWidget* panel, int minimumHeight, const QString& progressName)
{
    panel->setMinimumHeight(minimumHeight);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QStackedWidget;
    layout->addWidget(pages);
    auto* progress = new QProgressBar;
    progress->setObjectName(progressName);
    // A 0..0 range makes the bar an indeterminate busy indicator.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    auto* waiting = new QWidget;
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(progress);
    waitingLayout->addStretch(1);
    // The waiting page is added first, so it is index 0 and the page shown until the caller
    // switches to one it adds later.
    pages->addWidget(waiting);
    return pages;
}

}  // namespace tessaly

#include "moc_stock_transfer_list_view.cpp"
