/*
 * Draws each sync-queue line and handles clicks on it. Each line has a hover or surface
 * background, a one-pixel separator above every line except the first, a focus ring, and a status
 * icon at the left. At the right sits the action, either a text button or a menu icon, and the
 * wrapped title and subtitle lie between the two. sizeHint and paint both go through textWidth and
 * linesOf, so the measured height matches the lines drawn. editorEvent and helpEvent call
 * actionRect with the same inputs that paint uses, so clicks and tooltips land where the action is
 * drawn.
 */
#include "pages/sync_queue/sync_queue_delegate.h"

#include "core/app_locale.h"
#include "pages/sync_queue/sync_queue_model.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kSidePadding = 8;
constexpr int kVerticalPadding = 12;
constexpr int kSyncQueueDelegateIconSize = 24;
// Text starts after the side padding, the icon and a 16 px gap: 8 + 24 + 16 = 48 px from the
// item's left.
constexpr int kTextIndent = kSidePadding + kSyncQueueDelegateIconSize + 16;
// The menu action is a 40 px square; sizeHint also uses this as the least content height of a
// line.
constexpr int kMenuSize = 40;
constexpr int kButtonHeight = 36;
constexpr int kButtonPadding = 12;
constexpr int kTitleLines = 2;
constexpr int kLineGap = 4;
const QColor kHoverBackground{0xF3, 0xF6, 0xFB};

QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont subtitleFont(const QFont& base)
{
    QFont font = base;
    // The subtitle uses a fixed 13 px size, whatever the base font's size.
    font.setPixelSize(13);
    return font;
}

QFont buttonFont(const QFont& base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

// The text laid out in lines of the width; with maxLines, the last line shown ends in an ellipsis when text is left.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines = 0)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // When the lines already collected number maxLines - 1, all remaining text from this
        // line's start is elided onto one last line. With maxLines 2, a title that would wrap to
        // four lines shows two, the second ending in an ellipsis.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Lines broken at a word boundary keep the space; trimming removes it before drawing.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

struct LineTexts {
    QStringList title;
    QStringList subtitle;
};

// The title comes from the display role and is capped at kTitleLines; the subtitle has no cap and
// is shown in full.
LineTexts linesOf(const QModelIndex& index, const QFont& font, int textWidth)
{
    return {wrapped(index.data(Qt::DisplayRole).toString(), titleFont(font), textWidth, kTitleLines),
            wrapped(index.data(SyncQueueModel::SubtitleRole).toString(), subtitleFont(font), textWidth)};
}

// Text width is the space from the text indent to the action, minus one grid gap, and never below
// zero. For an item at x 0 that is 400 wide with the menu action, the action starts at 352, so the
// width is 352 - kGrid - 48.
int textWidth(const QRect& item, const QModelIndex& index, const QFont& font)
{
    const QRect action =
        SyncQueueDelegate::actionRect(item, index.data(SyncQueueModel::VerifiesClosingRole).toBool(), font);
    return std::max(0, action.left() - theme::kGrid - (item.left() + kTextIndent));
}

// Height = title lines × title line spacing + kLineGap + subtitle lines × subtitle line spacing.
int textHeight(const LineTexts& texts, const QFont& font)
{
    return int(texts.title.size()) * QFontMetrics(titleFont(font)).lineSpacing() + kLineGap +
           int(texts.subtitle.size()) * QFontMetrics(subtitleFont(font)).lineSpacing();
}

}  // namespace

SyncQueueDelegate::SyncQueueDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QString SyncQueueDelegate::verifyClosingText()
{
    return tx(QStringLiteral("Verifikasi tutup buku"), QStringLiteral("Verify day closing"));
}

// The button's width is its text width in the button font plus padding on both sides; the menu is
// a 40 px square. The +1 offsets allow for QRect::right() and center() counting the last pixel
// inside. For item (0,0,400,40) with the menu: x = 399 - 8 - 40 + 1 = 352, and y = 19 - 20 + 1 =
// 0, so the box fills the row.
QRect SyncQueueDelegate::actionRect(const QRect& item, bool verifiesClosing, const QFont& font)
{
    const int width = verifiesClosing
                          ? QFontMetrics(buttonFont(font)).horizontalAdvance(verifyClosingText()) + 2 * kButtonPadding
                          : kMenuSize;
    const int height = verifiesClosing ? kButtonHeight : kMenuSize;
    return {item.right() - kSidePadding - width + 1, item.center().y() - height / 2 + 1, width, height};
}

// Widths are taken from a probe rectangle 40 px high; its height plays no part in textWidth, so
// the row height comes only from the text: max(40, text height) + 2 × 12.
QSize SyncQueueDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The viewport width is used so wrapping matches the full list width; when the widget is not
    // an item view, option.rect's width is used instead.
    const QRect item(0, 0, view ? view->viewport()->width() : option.rect.width(), kMenuSize);
    const LineTexts texts = linesOf(index, option.font, textWidth(item, index, option.font));
    return {item.width(), std::max(kMenuSize, textHeight(texts, option.font)) + 2 * kVerticalPadding};
}

void SyncQueueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect item = option.rect;
    painter->fillRect(item, option.state.testFlag(QStyle::State_MouseOver) ? kHoverBackground : theme::kSurface);
    // The separator sits on the top pixel of each line after the first, so it marks the boundary
    // between two lines.
    if (index.row() > 0)
        painter->fillRect(QRect(item.left(), item.top(), item.width(), 1), theme::kBorder);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(theme::kPrimary, 2));
        painter->setBrush(Qt::NoBrush);
        // The ring is inset by one pixel on each side and by two at the top, so it starts below
        // the separator.
        painter->drawRoundedRect(QRectF(item).adjusted(1, 2, -1, -1), 4, 4);
    }

    // Failed picks the error icon and colour here, and the error colour for the subtitle further
    // down.
    const bool failed = index.data(SyncQueueModel::FailedRole).toBool();
    const QRect icon(item.left() + kSidePadding, item.center().y() - kSyncQueueDelegateIconSize / 2,
                     kSyncQueueDelegateIconSize, kSyncQueueDelegateIconSize);
    iconNamed(failed ? QStringLiteral("error") : QStringLiteral("schedule"), failed ? theme::kError : theme::kMutedText)
        .paint(painter, icon);

    const bool verifiesClosing = index.data(SyncQueueModel::VerifiesClosingRole).toBool();
    const QRect action = actionRect(item, verifiesClosing, option.font);
    if (verifiesClosing) {
        painter->setFont(buttonFont(option.font));
        painter->setPen(theme::kPrimary);
        painter->drawText(action, Qt::AlignCenter, verifyClosingText());
    } else {
        // The menu icon is drawn 8 px inside the 40 px action box, so it is 24 px square.
        iconNamed(QStringLiteral("more_vert"), theme::kMutedText).paint(painter, action.adjusted(8, 8, -8, -8));
    }

    const int width = textWidth(item, index, option.font);
    const LineTexts texts = linesOf(index, option.font, width);
    // The text block is centred vertically in the line; y then moves down through the title, the
    // gap and the subtitle.
    int y = item.top() + (item.height() - textHeight(texts, option.font)) / 2;
    const int left = item.left() + kTextIndent;
    // The lambda captures y by reference, so each line it draws moves the next block down.
    const auto paintLines = [&](const QStringList& lines, const QFont& font, const QColor& colour) {
        painter->setFont(font);
        painter->setPen(colour);
        const int lineHeight = QFontMetrics(font).lineSpacing();
        for (const QString& line : lines) {
            painter->drawText(QRect(left, y, width, lineHeight), int(Qt::AlignLeft | Qt::AlignVCenter), line);
            y += lineHeight;
        }
    };
    paintLines(texts.title, titleFont(option.font), theme::kText);
    y += kLineGap;
    paintLines(texts.subtitle, subtitleFont(option.font), failed ? theme::kError : theme::kMutedText);
    painter->restore();
}

// Only mouse press, release and double-click are handled; any other event, a button other than the
// left one, or a point outside the action returns false, so the view handles it.
bool SyncQueueDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QRect action = actionRect(option.rect, index.data(SyncQueueModel::VerifiesClosingRole).toBool(), option.font);
    if (mouse->button() != Qt::LeftButton || !action.contains(mouse->position().toPoint()))
        return false;
    // A press or double-click on the action is consumed without a signal, and only the release
    // emits, so one click asks once.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const QPoint corner = action.bottomLeft();
        // The action's lower left corner is in viewport coordinates; it is mapped to global
        // coordinates when a view is known, and is passed unmapped otherwise.
        Q_EMIT actionRequested(index, view ? view->viewport()->mapToGlobal(corner) : corner);
    }
    return true;
}

bool SyncQueueDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    // The tooltip is shown only over the menu action; the closing button already shows its text,
    // and any other help event goes to the base class.
    if (event->type() == QEvent::ToolTip && !index.data(SyncQueueModel::VerifiesClosingRole).toBool() &&
        actionRect(option.rect, false, option.font).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Tindakan antrean"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace tessaly

#include "moc_sync_queue_delegate.cpp"
