/*
 * Shows the rows of a commercial tab as cards. CommercialCardModel holds the JSON rows and turns a
 * row into a CommercialCard through its source function each time a card is asked for.
 * CommercialCardDelegate paints that card and maps mouse releases and tooltips onto the card's
 * buttons through buttonRects, so painting and hit testing share one geometry. CommercialCardList
 * stacks the list view over an empty pane and switches between them in showRows. New rows reach
 * the model only through setRows, which resets it.
 */
#include "pages/commercial/commercial_cards.h"

#include "core/async.h"
#include "pages/commercial/commercial_pieces.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// kGap separates the cards: cardRect trims it from the bottom of each row, and sizeHint adds it
// back.
const int kGap = theme::kGrid;
const int kPadding = 2 * theme::kGrid;
const int kMarkSize = 44;
const int kButtonSize = 40;
const int kChipHeight = 28;
const QColor kErrorContainer{0xF9, 0xDE, 0xDC};
const QColor kMarkTint{0xE3, 0xEA, 0xF7};

// A row of height h gives a card h - kGap high at the same top and width.
QRect cardRect(const QRect& row)
{
    return row.adjusted(0, 0, 0, -kGap);
}

// The subtitle's lines as drawn: a line wider than the text's room breaks at its " · " separators, as many parts to a
// line as fit, when the card has room for the lines that makes; otherwise the lines stay as given (and are elided).
QStringList wrappedSubtitle(const QString& subtitle, const QFontMetrics& metrics, int width, int roomForLines)
{
    // A line that fits is kept whole. A wider line is split at " · " and its parts are joined
    // greedily while the joined text fits the width.
    const QString separator = QStringLiteral(" · ");
    const QStringList given = subtitle.split(QLatin1Char('\n'));
    QStringList wrapped;
    for (const QString& line : given) {
        if (metrics.horizontalAdvance(line) <= width) {
            wrapped.append(line);
            continue;
        }
        QString current;
        for (const QString& part : line.split(separator)) {
            const QString joined = current.isEmpty() ? part : current + separator + part;
            // Testing for an empty current keeps a first part that alone exceeds the width on its
            // own line, instead of emitting an empty line before it; such a part is elided when
            // drawn.
            if (!current.isEmpty() && metrics.horizontalAdvance(joined) > width) {
                wrapped.append(current);
                current = part;
            } else {
                current = joined;
            }
        }
        wrapped.append(current);
    }
    // If wrapping makes more lines than the card has room for, the unwrapped lines are returned
    // and each is elided instead, so text never runs below the card.
    return wrapped.size() <= roomForLines ? wrapped : given;
}

}  // namespace

CommercialCardModel::CommercialCardModel(CommercialCardSource cardOf, QObject* parent)
    : QAbstractListModel(parent), m_cardOf(std::move(cardOf))
{
}

void CommercialCardModel::setRows(QList<Json> rows)
{
    beginResetModel();
    // The old rows are swapped out inside the reset and handed to releaseOffThread rather than
    // destroyed here; views see no rows between begin and end.
    releaseOffThread(std::exchange(m_rows, std::move(rows)));
    endResetModel();
}

CommercialCard CommercialCardModel::cardAt(int row) const
{
    // at() requires a valid row; data() checks the range before calling this.
    return m_cardOf(m_rows.at(row));
}

int CommercialCardModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CommercialCardModel::data(const QModelIndex& index, int role) const
{
    // A row past the end, as a stale index can give, returns an empty variant instead of reaching
    // cardAt.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == CardRole)
        return QVariant::fromValue(cardAt(index.row()));
    // The text for display and accessibility turns subtitle line breaks into " · " and joins it to
    // the title, giving one line. For example, title "A" and subtitle "x\ny" read "A · x · y".
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const CommercialCard card = cardAt(index.row());
        return QString(card.title + QStringLiteral(" · ") +
                       QString(card.subtitle).replace(QLatin1Char('\n'), QStringLiteral(" · ")));
    }
    return {};
}

// Buttons are placed right to left from the card's padded right edge, each kButtonSize square and
// centred vertically, and prepended so that index 0 is the leftmost. With count 2 and edge R they
// cover R-80..R-40 and R-40..R; a count of 0 gives an empty list.
QList<QRect> CommercialCardDelegate::buttonRects(const QRect& row, int count)
{
    const QRect card = cardRect(row);
    QList<QRect> rects;
    int right = card.right() - kPadding + 1;
    for (int i = count - 1; i >= 0; --i) {
        rects.prepend(QRect(right - kButtonSize, card.center().y() - kButtonSize / 2 + 1, kButtonSize, kButtonSize));
        right -= kButtonSize;
    }
    return rects;
}

void CommercialCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // The card is rebuilt from its row through CardRole on every paint.
    const auto card = index.data(CommercialCardModel::CardRole).value<CommercialCard>();
    const QRect area = cardRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half-pixel inset keeps the antialiased 1-pixel border inside the card's rectangle.
    outline.addRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(outline, card.highlighted ? kErrorContainer : theme::kSurface);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? theme::kPrimary : theme::kBorder, focused ? 2 : 1));
    painter->drawPath(outline);

    // A highlighted card always uses the error colour for its mark; an unset markColour falls back
    // to the primary colour.
    const QColor markColour =
        card.highlighted ? theme::kError : (card.markColour.isValid() ? card.markColour : theme::kPrimary);
    const QRect mark(area.left() + kPadding, area.center().y() - kMarkSize / 2 + 1, kMarkSize, kMarkSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(card.highlighted ? QColor(Qt::white) : kMarkTint);
    // A picture replaces the circle and its letter or icon.
    if (!card.picture.isNull()) {
        painter->drawImage(mark, card.picture);
    } else {
        painter->drawEllipse(mark);
        if (!card.letter.isEmpty()) {
            QFont font = option.font;
            font.setBold(true);
            font.setPixelSize(18);
            painter->setFont(font);
            painter->setPen(markColour);
            painter->drawText(mark, Qt::AlignCenter, card.letter);
        } else {
            iconNamed(card.icon, markColour).paint(painter, mark.adjusted(10, 10, -10, -10));
        }
    }

    // These are the same rectangles that editorEvent and helpEvent hit-test.
    const QList<QRect> buttons = buttonRects(option.rect, int(card.buttons.size()));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const CommercialCardButton& button = card.buttons.at(i);
        iconNamed(button.icon, theme::kPrimary)
            .paint(painter, buttons.at(i).adjusted(9, 9, -9, -9), Qt::AlignCenter,
                   button.enabled ? QIcon::Normal : QIcon::Disabled);
    }
    // Text stops kGap before the leftmost button, or at the right padding when the card has no
    // buttons.
    const int textRight = (buttons.isEmpty() ? area.right() - kPadding : buttons.first().left() - kGap);
    QRect trailing;
    if (!card.chip.isEmpty()) {
        QFont chipFont = option.font;
        chipFont.setBold(true);
        const QFontMetrics chipMetrics(chipFont);
        // The chip is its text width plus padding on both sides, capped at a third of the card;
        // longer chip text is elided.
        const int chipWidth = std::min(chipMetrics.horizontalAdvance(card.chip) + 2 * kPadding, area.width() / 3);
        trailing = QRect(textRight - chipWidth, area.center().y() - kChipHeight / 2 + 1, chipWidth, kChipHeight);
        QPainterPath chip;
        chip.addRoundedRect(QRectF(trailing), kChipHeight / 2.0, kChipHeight / 2.0);
        painter->fillPath(chip, card.chipColour);
        painter->setFont(chipFont);
        painter->setPen(theme::kText);
        painter->drawText(trailing, Qt::AlignCenter, chipMetrics.elidedText(card.chip, Qt::ElideRight, chipWidth));
    } else {
        QFont trailingFont = option.font;
        trailingFont.setPixelSize(20);
        trailingFont.setBold(true);
        const QFontMetrics trailingMetrics(trailingFont);
        // A pixel or two beyond the text's own advance, so that rounding never elides a short text.
        const int trailingWidth = std::min(trailingMetrics.horizontalAdvance(card.trailing) + 2, area.width() / 3);
        // The trailing text spans the card's full height and is elided on the left, so the end of
        // a long quantity stays visible.
        trailing = QRect(textRight - trailingWidth, area.top(), trailingWidth, area.height());
        painter->setFont(trailingFont);
        painter->setPen(card.highlighted ? theme::kError : theme::kText);
        painter->drawText(trailing, Qt::AlignRight | Qt::AlignVCenter,
                          trailingMetrics.elidedText(card.trailing, Qt::ElideLeft, trailingWidth));
    }

    const int textLeft = mark.right() + kPadding;
    // Clamped at 0 so that a very narrow card gets no text rather than a negative width.
    const int textWidth = std::max(0, trailing.left() - kPadding - textLeft);
    QFont titleFont = option.font;
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(option.font);
    const int lineHeight = subtitleMetrics.height() + 2;
    // The room for subtitle lines is the card height less the title and kGap, divided by the line
    // height. For example, a 72-pixel card, an 18-pixel title, a gap of 8 and 17-pixel lines leave
    // room for 2 lines.
    const QStringList lines = wrappedSubtitle(card.subtitle, subtitleMetrics, textWidth,
                                              (area.height() - titleMetrics.height() - kGap) / lineHeight);
    // The title and subtitle lines are centred vertically as one block.
    const int textTop = area.center().y() - (titleMetrics.height() + int(lines.size()) * lineHeight) / 2;
    painter->setFont(titleFont);
    painter->setPen(theme::kText);
    painter->drawText(QRect(textLeft, textTop, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(card.title, Qt::ElideRight, textWidth));
    painter->setFont(option.font);
    painter->setPen(theme::kMutedText);
    int lineTop = textTop + titleMetrics.height() + 2;
    for (const QString& line : lines) {
        painter->drawText(QRect(textLeft, lineTop, textWidth, subtitleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(line, Qt::ElideRight, textWidth));
        lineTop += lineHeight;
    }
    painter->restore();
}

QSize CommercialCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The row height is the card height plus the gap that cardRect removes; the row index is
    // ignored, which is what makes uniform item sizes valid.
    return {option.rect.width(), m_cardHeight + kGap};
}

bool CommercialCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    // Only mouse releases are handled here; every other event goes to the base class.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A release with another button, or in the gap under the card, returns false so the view
    // handles it normally.
    if (mouse->button() != Qt::LeftButton || !cardRect(option.rect).contains(mouse->position().toPoint()))
        return false;
    const auto card = index.data(CommercialCardModel::CardRole).value<CommercialCard>();
    const QList<QRect> buttons = buttonRects(option.rect, int(card.buttons.size()));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // A release on a disabled button is still consumed: it neither clicks the button nor taps
        // the card.
        if (buttons.at(i).contains(mouse->position().toPoint())) {
            if (card.buttons.at(i).enabled)
                Q_EMIT buttonClicked(index.row(), card.buttons.at(i).name, mouse->globalPosition().toPoint());
            return true;
        }
    }
    // A release on the card body is consumed even when the card is not tappable.
    if (card.tappable)
        Q_EMIT tapped(index.row());
    return true;
}

bool CommercialCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    const auto card = index.data(CommercialCardModel::CardRole).value<CommercialCard>();
    const QList<QRect> buttons = buttonRects(option.rect, int(card.buttons.size()));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i).contains(event->pos())) {
            // Shows the tooltip of the button under the pointer; anywhere else on the card falls
            // back to the base class.
            QToolTip::showText(event->globalPos(), card.buttons.at(i).toolTip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// The model and delegate are parented to this list; the view and the empty card get their parents
// when they are added to the stack and to the layout.
CommercialCardList::CommercialCardList(const QString& listName, CommercialCardSource cardOf, QWidget* parent)
    : QStackedWidget(parent),
      m_view(new QListView),
      m_model(new CommercialCardModel(std::move(cardOf), this)),
      m_delegate(new CommercialCardDelegate(this)),
      m_empty(new CommercialEmpty)
{
    m_view->setObjectName(listName);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // Valid because sizeHint never depends on the row, so the view can size every row from one.
    m_view->setUniformItemSizes(true);
    // Cards are as wide as the view: laid out again whenever it is resized, never scrolled sideways.
    m_view->setResizeMode(QListView::Adjust);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->viewport()->setAutoFillBackground(false);
    addWidget(m_view);
    // The empty pane is page 1 of the stack: the message sits at the top with a stretch below it.
    auto* emptyPane = new QWidget;
    auto* column = new QVBoxLayout(emptyPane);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_empty);
    column->addStretch();
    addWidget(emptyPane);
}

void CommercialCardList::setEmptyMessage(const QString& message)
{
    m_empty->setMessage(message);
}

void CommercialCardList::showRows(const QList<Json>& rows)
{
    // Comparing the data pointer and size skips the reset for a shared copy of the same list, so
    // repeated stateChanged signals with unchanged rows keep the scroll position and selection.
    if (rows.constData() != m_model->rows().constData() || rows.size() != m_model->rows().size())
        m_model->setRows(rows);
    // Page 1 is the empty pane, page 0 the list.
    setCurrentIndex(rows.isEmpty() ? 1 : 0);
}

}  // namespace tessaly

#include "moc_commercial_cards.cpp"
