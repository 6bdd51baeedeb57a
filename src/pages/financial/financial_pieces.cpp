/*
 * Builds the small display pieces the financial page shares: an empty-state card, metric cards and
 * their value text, a grid that lays metric cards out by width, and a section heading that adapts
 * to width. The grid uses no layout. Its resizeEvent calls placeCards, which picks a column count
 * from the width and sets each card's geometry. heightForWidth lets parent layouts reserve the
 * matching height. The heading rebuilds its box layout only when its width crosses a breakpoint,
 * and it reuses the same icon, title, subtitle and action widgets each time.
 */
#include "pages/financial/financial_pieces.h"

#include "pages/financial/financial_values.h"
#include "ui/elided_label.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Every metric card has this fixed height. The grid's row pitch and heightForWidth both use it, so
// changing it moves the cards and the reserved height together.
constexpr int kMetricCardHeight = 176;
constexpr int kMetricGap = 12;
// FinanceHeading switches between its stacked and its one-row arrangement at this width.
constexpr int kHeadingBreakpoint = 650;

}  // namespace

QFont financeAmountFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

// m_message is created without a parent here. It becomes a child of the frame when the column
// layout below adds it.
FinanceEmpty::FinanceEmpty(const QString& message, QWidget* parent) : QFrame(parent), m_message(new QLabel)
{
    setObjectName(QStringLiteral("financeEmpty"));
    theme::setRole(this, "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    column->setSpacing(theme::kGrid);
    column->addWidget(iconLabel(QStringLiteral("inbox"), theme::kMutedText, 32), 0, Qt::AlignHCenter);
    m_message->setObjectName(QStringLiteral("financeEmptyText"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    theme::setRole(m_message, "muted");
    column->addWidget(m_message);
    // The first text goes through setMessage, so the initial text and later updates take the same
    // path.
    setMessage(message);
}

void FinanceEmpty::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString FinanceEmpty::message() const
{
    return m_message->text();
}

FinanceMetricCard::FinanceMetricCard(const QString& label, const QString& value, const QString& icon, QWidget* parent)
    : QFrame(parent), m_label(new QLabel(label)), m_value(new ElidedLabel), m_icon(icon)
{
    setObjectName(QStringLiteral("financeMetric"));
    theme::setRole(this, "card");
    setFixedHeight(kMetricCardHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    column->setSpacing(theme::kGrid);
    auto* tile = new QLabel;
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    // The icon pixmap is rendered only once, here, at the device pixel ratio the widget reports
    // during construction.
    tile->setPixmap(iconNamed(icon, theme::kPrimary).pixmap(QSize(22, 22), devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("background: #E3EAF7; border-radius: 10px;"));
    column->addWidget(tile);
    m_label->setObjectName(QStringLiteral("financeMetricLabel"));
    m_label->setWordWrap(true);
    // Limits the label to two lines of its current font plus 2 pixels of slack. A long label
    // therefore wraps once and is then clipped instead of pushing the value down.
    m_label->setMaximumHeight(2 * m_label->fontMetrics().lineSpacing() + 2);
    column->addWidget(m_label);
    column->addStretch();
    m_value->setObjectName(QStringLiteral("financeMetricValue"));
    m_value->setFont(financeAmountFont(24));
    // The ElidedLabel receives the full text. value() returns that full text, not the elided text
    // that is drawn.
    m_value->setFullText(value);
    column->addWidget(m_value);
}

QString FinanceMetricCard::label() const
{
    return m_label->text();
}

QString FinanceMetricCard::value() const
{
    return m_value->fullText();
}

QString financeMetricValue(const Json& value, bool currency, const QString& languageCode)
{
    // Null means the figure is missing, not zero. The placeholder goes through financeLabel, so it
    // is translated when the language is English.
    if (value.is_null())
        return financeLabel(QStringLiteral("Belum tersedia"), languageCode);
    if (currency)
        return money(value);
    // Non-currency values are counts, for example 42 gives "42 transaksi". This suffix is not
    // passed through financeLabel.
    return QString::number(numValue(value)) + QStringLiteral(" transaksi");
}

// Cards are reparented here without a layout. They get no geometry until the first resizeEvent
// calls placeCards.
FinanceMetricGrid::FinanceMetricGrid(const QList<QWidget*>& cards, QWidget* parent) : QWidget(parent), m_cards(cards)
{
    setObjectName(QStringLiteral("financeMetricGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* card : m_cards)
        card->setParent(this);
}

int FinanceMetricGrid::columnsFor(int width)
{
    if (width >= 920)
        return 4;
    return width >= 500 ? 2 : 1;
}

int FinanceMetricGrid::cardWidthFor(int width)
{
    const int columns = columnsFor(width);
    // Subtracts the (columns − 1) gaps and splits the rest with integer division. Example: 1000
    // pixels gives 4 columns and (1000 − 36) / 4 = 241. Any remainder pixels stay unused at the
    // right.
    return (width - (columns * kMetricGap - kMetricGap)) / columns;
}

int FinanceMetricGrid::heightForWidth(int width) const
{
    if (m_cards.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    // Ceiling division. Example: 5 cards in 2 columns need 3 rows, so the height is 3·176 + 2·12 =
    // 552.
    const int rows = int((m_cards.size() + columns - 1) / columns);
    return rows * kMetricCardHeight + (rows - 1) * kMetricGap;
}

QSize FinanceMetricGrid::sizeHint() const
{
    // The preferred width is the narrowest width at which four columns are used.
    return {920, heightForWidth(920)};
}

QSize FinanceMetricGrid::minimumSizeHint() const
{
    // No minimum width, but the height needed at the current width, so a parent layout cannot
    // squeeze rows together. Before the first resize the width is 0, so 920 is used instead.
    return {0, heightForWidth(width() > 0 ? width() : 920)};
}

void FinanceMetricGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Cards are placed for the new width from the event, after the base class has handled the
    // resize.
    placeCards(event->size().width());
}

void FinanceMetricGrid::placeCards(int width)
{
    // The column count is stored so that columns() reports the arrangement actually in use.
    m_columns = columnsFor(width);
    const int cardWidth = cardWidthFor(width);
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int row = int(i / m_columns);
        const int column = int(i % m_columns);
        // Cards are placed row-major: index i goes to row i / columns and column i % columns.
        m_cards.at(i)->setGeometry(column * (cardWidth + kMetricGap), row * (kMetricCardHeight + kMetricGap), cardWidth,
                                   kMetricCardHeight);
    }
    // The minimum height follows the placed rows. The comparison skips calling setMinimumHeight
    // again when the value is unchanged.
    if (minimumHeight() != heightForWidth(width))
        setMinimumHeight(heightForWidth(width));
}

FinanceHeading::FinanceHeading(const QString& title, const QString& subtitle, const QString& icon, QWidget* action,
                               QWidget* parent)
    : QWidget(parent),
      m_iconName(icon),
      m_icon(new QLabel),
      m_title(new QLabel),
      m_subtitle(new QLabel),
      m_action(action),
      m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setObjectName(QStringLiteral("financeHeading"));
    // Only the bottom margin is non-zero; it separates the heading from the content below it.
    m_layout->setContentsMargins(0, 0, 0, 2 * theme::kGrid);
    m_layout->setSpacing(2 * theme::kGrid);
    m_title->setObjectName(QStringLiteral("financeHeadingTitle"));
    theme::setRole(m_title, "headline");
    m_title->setWordWrap(true);
    m_subtitle->setObjectName(QStringLiteral("financeHeadingSubtitle"));
    m_subtitle->setWordWrap(true);
    setTexts(title, subtitle);
    // Builds the wide arrangement first. m_wide starts true, so only a first resize below 650
    // causes a rebuild.
    arrange(true);
}

void FinanceHeading::setTexts(const QString& title, const QString& subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

void FinanceHeading::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kHeadingBreakpoint;
    // Rebuilds only when the width crosses the breakpoint, not on every resize.
    if (wide != m_wide)
        arrange(wide);
}

void FinanceHeading::arrange(bool wide)
{
    m_wide = wide;
    // Deleting the items removes the nested layouts from the previous arrange. The icon, texts and
    // action remain children of this heading and are added again below.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    // The icon is 32 pixels when wide and 26 when narrow. The pixmap is re-rendered at that size
    // on each rebuild.
    const int iconSize = wide ? 32 : 26;
    m_icon->setFixedSize(iconSize, iconSize);
    m_icon->setPixmap(iconNamed(m_iconName, theme::kPrimary).pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto* top = new QHBoxLayout;
    top->setSpacing(2 * theme::kGrid);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    // Wide: one left-to-right row, with the icon and texts stretching and the action vertically
    // centred at the right. Narrow: a top-to-bottom column with the action below the texts.
    if (wide) {
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_layout->addLayout(top, 1);
        if (m_action)
            m_layout->addWidget(m_action, 0, Qt::AlignVCenter);
    } else {
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_layout->addLayout(top);
        if (m_action)
            m_layout->addWidget(m_action);
    }
}

}  // namespace tessaly

#include "moc_financial_pieces.cpp"
