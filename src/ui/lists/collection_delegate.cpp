/*
 * Paints the rows of a collection view and answers clicks and tooltips on their parts. Each row
 * comes from the model as a CollectionRow under RowRole. It is drawn either as cells laid out by
 * the master columns, when showsCells() holds, or as a tile with avatar, title, subtitle lines,
 * badge chip and action buttons or a menu. In list mode, rows are separated by a 1 px line;
 * otherwise they are rounded cards with a gap. Painting, sizeHint, editorEvent and helpEvent all
 * derive their rectangles from rowRect, checkBoxRect, menuRect and tileLayout, so a geometry
 * change must hold for all of them. Checkbox toggles go back through setData, and menu and part
 * clicks leave as signals carrying the row's id.
 */
#include "ui/lists/collection_delegate.h"

#include "ui/icons/icon.h"
#include "ui/lists/collection_model.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>

namespace tessaly {

namespace {

// kLeadingSpace is the strip at the left of every row that holds the checkbox, centred (48 − 20) /
// 2 = 14 px in.
constexpr int kLeadingSpace = 48;
constexpr int kCheckBoxSize = 20;
constexpr int kAvatarSize = 40;
// With an avatar, tile text starts 104 px in: 48 for the checkbox strip, then 56 for the 40 px
// avatar and its gap.
constexpr int kTextIndent = kLeadingSpace + 56;
constexpr int kSidePadding = 16;
constexpr int kVerticalPadding = 12;
// Rows in cells mode have this fixed height, while tiles grow from kMinimumTileHeight with their
// lines.
constexpr int kCellsRowHeight = 64;
constexpr int kMinimumTileHeight = 64;
constexpr int kCardGap = 8;
constexpr int kCardRadius = 12;
constexpr int kMenuSize = 32;
constexpr int kActionGap = 4;
// kTrailingLineHeight is the height of the extra line that a narrow tile adds at its foot for its
// chip, actions and menu.
constexpr int kTrailingLineHeight = 40;
const QColor kAvatarBackground{0xE3, 0xEA, 0xF7};
const QColor kHoverBackground{0xF3, 0xF6, 0xFB};
const QColor kChipBackground{0xEE, 0xF2, 0xFA};

QFont titleFont(const QStyleOptionViewItem& option)
{
    QFont font = option.font;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont subtitleFont(const QStyleOptionViewItem& option)
{
    QFont font = option.font;
    font.setPixelSize(13);
    return font;
}

// The picture scaled to fill the avatar, read once and then kept in the pixmap cache; null when unreadable.
QPixmap avatarPicture(const QString& file)
{
    // The prefix keeps these entries apart from other pixmaps cached under the same path.
    const QString key = QStringLiteral("collection-avatar:") + file;
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    QImageReader reader(file);
    // setAutoTransform applies the orientation stored in the image file, so a rotated photo is
    // shown upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // Unreadable files are not cached, so each later call tries to read them again.
    if (image.isNull())
        return {};
    // The picture is scaled to cover 80 × 80, twice the avatar, keeping its aspect ratio;
    // paintAvatar crops its centre.
    picture = QPixmap::fromImage(
        image.scaled(2 * kAvatarSize, 2 * kAvatarSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    QPixmapCache::insert(key, picture);
    return picture;
}

// The avatar's circle at the left of the area, centred vertically.
QRect avatarCircle(const QRect& area)
{
    return {area.left(), area.center().y() - kAvatarSize / 2, kAvatarSize, kAvatarSize};
}

bool showsPhoto(const CollectionRow& content)
{
    // A photo counts only when its file can be read; otherwise the icon avatar is painted and the
    // avatar is not clickable.
    return !content.avatarPhoto.isEmpty() && !avatarPicture(content.avatarPhoto).isNull();
}

void paintAvatar(QPainter* painter, const QRect& circle, const CollectionRow& content)
{
    const QPixmap picture = content.avatarPhoto.isEmpty() ? QPixmap() : avatarPicture(content.avatarPhoto);
    if (!picture.isNull()) {
        QPainterPath round;
        round.addEllipse(QRectF(circle));
        painter->save();
        painter->setClipPath(round);
        // The centre 80 × 80 of the scaled picture is drawn into the 40 px circle; for example, a
        // 120 × 80 picture is cropped from x = 20.
        const QRect source((picture.width() - 2 * kAvatarSize) / 2, (picture.height() - 2 * kAvatarSize) / 2,
                           2 * kAvatarSize, 2 * kAvatarSize);
        painter->drawPixmap(circle, picture, source);
        painter->restore();
        return;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(kAvatarBackground);
    painter->drawEllipse(circle);
    // The icon sits 9 px inside the circle, a 22 px glyph in a 40 px avatar.
    iconNamed(content.avatarIcon, theme::kPrimary).paint(painter, circle.adjusted(9, 9, -9, -9));
}

int viewportWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Falls back to the item's own width when the option's widget is not an item view.
    return view ? view->viewport()->width() : option.rect.width();
}

void paintElided(QPainter* painter, const QRect& area, const QString& text, Qt::Alignment alignment)
{
    // Text is always centred vertically and cut with an ellipsis on the right to fit the area's
    // width.
    painter->drawText(area, int(alignment | Qt::AlignVCenter),
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
}

}  // namespace

CollectionDelegate::CollectionDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect CollectionDelegate::rowRect(const QRect& item) const
{
    // The strip left out at the bottom, 1 px in list mode and kCardGap for cards, is added back by
    // sizeHint; paint draws the list separator in it.
    return item.adjusted(0, 0, 0, m_listMode ? -1 : -kCardGap);
}

QRect CollectionDelegate::checkBoxRect(const QRect& item) const
{
    const QRect row = rowRect(item);
    // The x offset places the box in the middle of kLeadingSpace; the +1 sets it one pixel below
    // exact centre.
    return {row.left() + (kLeadingSpace - kCheckBoxSize) / 2, row.center().y() - kCheckBoxSize / 2 + 1, kCheckBoxSize,
            kCheckBoxSize};
}

bool CollectionDelegate::wrapsTrailing(int tileWidth) const
{
    // Only tiles wrap, so in cells mode the menu never moves to a line of its own.
    return !showsCells() && tileWidth < m_narrowTileWidth;
}

QRect CollectionDelegate::menuRect(const QRect& item) const
{
    const QRect row = rowRect(item);
    // In cells mode the menu aligns with the right edge of the last column's cell; otherwise it
    // sits kGrid inside the row's right edge.
    const int right =
        showsCells() ? masterColumnCells(m_columns, masterColumnsArea(row)).last().right() : row.right() - theme::kGrid;
    // A wrapping tile centres the menu on its trailing line, kTrailingLineHeight / 2 above the
    // bottom.
    const int middle = wrapsTrailing(row.width()) ? row.bottom() - kTrailingLineHeight / 2 : row.center().y();
    // The +1 makes right the rect's last pixel, since QRect's right is left + width − 1: a right
    // of 500 gives a rect from 469 to 500.
    return {right - kMenuSize + 1, middle - kMenuSize / 2 + 1, kMenuSize, kMenuSize};
}

QSize CollectionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    int height = kCellsRowHeight;
    if (!showsCells()) {
        const int titleHeight = QFontMetrics(titleFont(option)).height();
        const int lineHeight = QFontMetrics(subtitleFont(option)).lineSpacing() + 2;
        // Every tile is as tall as m_subtitleLines lines, whether or not its row has that many.
        // For example, a 20 px title and two 18 px lines give max(64, 24 + 20 + 36) = 80.
        height = std::max(kMinimumTileHeight, 2 * kVerticalPadding + titleHeight + m_subtitleLines * lineHeight);
        // The wrap decision here uses the viewport width, while tileLayout decides from the row's
        // own width.
        if (wrapsTrailing(viewportWidth(option)))
            height += kTrailingLineHeight;
    }
    // The separator pixel or card gap is added on top, matching what rowRect takes off.
    return {option.rect.width(), height + (m_listMode ? 1 : kCardGap)};
}

void CollectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = rowRect(option.rect);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const QColor background = hovered ? kHoverBackground : theme::kSurface;
    if (m_listMode) {
        // The separator fills the last pixel row of the item, the one rowRect leaves out.
        painter->fillRect(row, background);
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), theme::kBorder);
    } else {
        QPainterPath card;
        // The half-pixel inset puts the 1 px border on whole pixels under antialiasing.
        card.addRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        painter->fillPath(card, background);
        painter->setPen(theme::kBorder);
        painter->drawPath(card);
    }
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(theme::kPrimary, 2));
        painter->setBrush(Qt::NoBrush);
        // The focus ring lies 1 px inside the row, with a 2 px radius in list mode and the card's
        // radius otherwise.
        painter->drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), m_listMode ? 2 : kCardRadius,
                                 m_listMode ? 2 : kCardRadius);
    }

    const QVariant checkState = index.data(Qt::CheckStateRole);
    // The checkbox appears only when the model returns a check state; only Checked draws as
    // ticked, and any other state draws as empty.
    if (checkState.isValid()) {
        QStyleOptionButton box;
        box.rect = checkBoxRect(option.rect);
        box.state = QStyle::State_Enabled |
                    (checkState.value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        // The view's style draws the box to match the view; without a widget, the application
        // style is used.
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())
            ->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    }

    const CollectionRow content = index.data(CollectionModel::RowRole).value<CollectionRow>();
    // The background, focus ring and checkbox are the same for both forms; only the content
    // differs between cells and tiles.
    if (showsCells())
        paintCells(painter, option, row, content);
    else
        paintTile(painter, option, content);
    painter->restore();
}

void CollectionDelegate::paintCells(QPainter* painter, const QStyleOptionViewItem& option, const QRect& row,
                                    const CollectionRow& content) const
{
    const QList<QRect> cells = masterColumnCells(m_columns, masterColumnsArea(row));
    for (qsizetype column = 0; column < m_columns.size(); ++column) {
        const QString& label = m_columns.at(column).label;
        const QRect cell = cells.at(column);
        // Columns are matched by their label. "Foto" shows the avatar, only when the row has an
        // avatar icon, and "Aksi" shows the menu glyph; neither paints text.
        if (label == QLatin1String("Foto")) {
            if (!content.avatarIcon.isEmpty())
                paintAvatar(painter, avatarCircle(cell), content);
            continue;
        }
        if (label == QLatin1String("Aksi")) {
            if (m_hasRowMenu)
                iconNamed(QStringLiteral("more_vert"), theme::kMutedText)
                    .paint(painter, menuRect(option.rect).adjusted(4, 4, -4, -4));
            continue;
        }
        // "Nama" and "Utang" cells use the title font and text colour; the rest are muted.
        const bool strong = label == QLatin1String("Nama") || label == QLatin1String("Utang");
        painter->setFont(strong ? titleFont(option) : option.font);
        painter->setPen(strong ? theme::kText : theme::kMutedText);
        // A missing cell value reads as empty text through value(), and the alignment comes from
        // the column.
        paintElided(painter, cell, content.cells.value(column),
                    masterColumnAlignsRight(m_columns, column) ? Qt::AlignRight : Qt::AlignLeft);
    }
}

CollectionDelegate::TileLayout CollectionDelegate::tileLayout(const QStyleOptionViewItem& option,
                                                              const CollectionRow& content) const
{
    TileLayout layout;
    const QRect row = rowRect(option.rect);
    // A narrow tile keeps its chip and menu on a line of their own at its foot.
    const bool wraps = wrapsTrailing(row.width());
    // When wrapping, the text area loses the trailing line at its foot and the trailing items are
    // centred on that line; otherwise both use the whole row.
    const QRect text = wraps ? row.adjusted(0, 0, 0, -kTrailingLineHeight) : row;
    const QRect trailing = wraps ? QRect(row.left(), text.bottom() + 1, row.width(), kTrailingLineHeight) : row;
    int textLeft = row.left() + kLeadingSpace;
    // With an avatar, the circle takes the slot after the checkbox and the text moves to
    // kTextIndent.
    if (!content.avatarIcon.isEmpty()) {
        layout.avatar = avatarCircle(QRect(textLeft, text.top(), kAvatarSize, text.height()));
        textLeft = row.left() + kTextIndent;
    }
    int trailingRight = row.right() - kSidePadding;
    // The buttons stand where the menu would, the last one rightmost.
    const QRect menu = menuRect(option.rect);
    for (qsizetype action = 0; action < content.tileActions.size(); ++action) {
        // For example, three actions are shifted 72, 36 and 0 px left of the menu rect, 36 being
        // kMenuSize plus kActionGap.
        const int stepsLeft = int(content.tileActions.size() - 1 - action);
        layout.actions.append(menu.translated(-stepsLeft * (kMenuSize + kActionGap), 0));
    }
    // Actions take the menu's place, so a tile with actions gets no menu rect even when
    // m_hasRowMenu is set.
    if (!layout.actions.isEmpty())
        trailingRight = layout.actions.first().left() - theme::kGrid;
    else if (m_hasRowMenu) {
        layout.menu = menu;
        trailingRight = menu.left() - theme::kGrid;
    }
    if (!content.badge.isEmpty()) {
        // The chip is its text's width plus 12 px on each side, 28 px high and centred on the
        // trailing area.
        const int chipWidth = QFontMetrics(subtitleFont(option)).horizontalAdvance(content.badge) + 2 * 12;
        layout.chip = QRect(trailingRight - chipWidth + 1, trailing.center().y() - 14, chipWidth, 28);
        trailingRight = layout.chip.left() - theme::kGrid;
    }
    // A wrapped tile's text runs to the right padding, since its chip, actions and menu sit on the
    // line below.
    const int textRight = wraps ? row.right() - kSidePadding : trailingRight;

    const int titleHeight = QFontMetrics(titleFont(option)).height();
    const int lineHeight = QFontMetrics(subtitleFont(option)).lineSpacing() + 2;
    // Subtitle lines beyond m_subtitleLines are not laid out, so they are neither painted nor hit.
    const qsizetype lines = std::min<qsizetype>(content.subtitle.size(), m_subtitleLines);
    const int textHeight = titleHeight + int(lines) * lineHeight;
    // The text block is centred in the text area but never starts closer than kVerticalPadding to
    // its top.
    int y = text.top() + std::max(kVerticalPadding, (text.height() - textHeight) / 2);
    // The width is clamped at 0 when the trailing items reach past the start of the text.
    const int width = std::max(0, textRight - textLeft);
    layout.title = QRect(textLeft, y, width, titleHeight);
    y += titleHeight;
    for (qsizetype line = 0; line < lines; ++line) {
        layout.lines.append(QRect(textLeft, y, width, lineHeight));
        y += lineHeight;
    }
    return layout;
}

void CollectionDelegate::paintTile(QPainter* painter, const QStyleOptionViewItem& option,
                                   const CollectionRow& content) const
{
    const TileLayout layout = tileLayout(option, content);
    if (!layout.avatar.isNull())
        paintAvatar(painter, layout.avatar, content);
    // layout.menu stays null when the tile shows actions or the delegate has no row menu.
    if (!layout.menu.isNull())
        iconNamed(QStringLiteral("more_vert"), theme::kMutedText).paint(painter, layout.menu.adjusted(4, 4, -4, -4));
    for (qsizetype action = 0; action < layout.actions.size(); ++action)
        iconNamed(content.tileActions.at(action).icon, theme::kPrimary)
            .paint(painter, layout.actions.at(action).adjusted(4, 4, -4, -4));
    if (!layout.chip.isNull()) {
        painter->setFont(subtitleFont(option));
        painter->setPen(Qt::NoPen);
        painter->setBrush(kChipBackground);
        // A 14 px radius on a 28 px chip rounds its ends fully.
        painter->drawRoundedRect(layout.chip, 14, 14);
        painter->setPen(theme::kPrimary);
        painter->drawText(layout.chip, Qt::AlignCenter, content.badge);
    }
    painter->setFont(titleFont(option));
    painter->setPen(theme::kText);
    paintElided(painter, layout.title, content.title, Qt::AlignLeft);
    painter->setFont(subtitleFont(option));
    painter->setPen(theme::kMutedText);
    // layout.lines never outnumbers content.subtitle, so at(line) stays in range.
    for (qsizetype line = 0; line < layout.lines.size(); ++line)
        paintElided(painter, layout.lines.at(line), content.subtitle.at(line), Qt::AlignLeft);
}

qsizetype CollectionDelegate::columnIndex(const QString& label) const
{
    for (qsizetype column = 0; column < m_columns.size(); ++column)
        if (m_columns.at(column).label == label)
            return column;
    // Returns −1 when no column has that label, and callers skip the part.
    return -1;
}

bool CollectionDelegate::showsMenu(const CollectionRow& content) const
{
    // Cells mode shows the menu whenever there is one; a tile shows it only when the tile has no
    // actions.
    return m_hasRowMenu && (showsCells() || content.tileActions.isEmpty());
}

QList<CollectionDelegate::RowPart> CollectionDelegate::parts(const QStyleOptionViewItem& option,
                                                             const CollectionRow& content) const
{
    QList<RowPart> parts;
    // Parts come back in hit order, since partAt takes the first one containing the point.
    if (showsCells()) {
        const QList<QRect> cells = masterColumnCells(m_columns, masterColumnsArea(rowRect(option.rect)));
        for (qsizetype column = 0; column < m_columns.size(); ++column) {
            const MasterColumn& each = m_columns.at(column);
            const bool avatar = each.label == QLatin1String("Foto");
            if (each.label == QLatin1String("Aksi")) {
                // The "Aksi" part is never clickable and only carries its tooltip; menu clicks are
                // handled by onMenu in editorEvent.
                if (m_hasRowMenu)
                    parts.append({menuRect(option.rect), each.label, false, content.cellToolTips.value(column)});
                continue;
            }
            // The avatar part covers the circle rather than the whole cell, and is clickable only
            // when its column is and a readable photo is shown.
            parts.append({avatar ? avatarCircle(cells.at(column)) : cells.at(column), each.label,
                          each.clickable && (!avatar || showsPhoto(content)), content.cellToolTips.value(column)});
        }
        return parts;
    }
    // A tile's avatar and menu stand for the "Foto" and "Aksi" columns.
    const TileLayout layout = tileLayout(option, content);
    // In tile mode, only the avatar, the menu, the subtitle lines mapped to a column and the
    // action buttons are parts; the title is not.
    if (const qsizetype photo = columnIndex(QStringLiteral("Foto")); photo >= 0 && !layout.avatar.isNull())
        parts.append({layout.avatar, m_columns.at(photo).label, m_columns.at(photo).clickable && showsPhoto(content),
                      content.cellToolTips.value(photo)});
    if (const qsizetype menu = columnIndex(QStringLiteral("Aksi")); menu >= 0 && !layout.menu.isNull())
        parts.append({layout.menu, m_columns.at(menu).label, false, content.cellToolTips.value(menu)});
    const QFontMetrics subtitle(subtitleFont(option));
    for (qsizetype line = 0; line < layout.lines.size(); ++line) {
        // subtitleColumns names the column of each subtitle line; a line whose name matches no
        // column is not a part.
        const qsizetype column = columnIndex(content.subtitleColumns.value(line));
        if (column < 0)
            continue;
        // The line answers where its text is, not across the whole tile.
        QRect area = layout.lines.at(line);
        area.setWidth(std::min(area.width(), subtitle.horizontalAdvance(content.subtitle.at(line))));
        parts.append(
            {area, m_columns.at(column).label, m_columns.at(column).clickable, content.cellToolTips.value(column)});
    }
    for (qsizetype action = 0; action < layout.actions.size(); ++action)
        parts.append({layout.actions.at(action), content.tileActions.at(action).name, true,
                      content.tileActions.at(action).toolTip});
    return parts;
}

std::optional<CollectionDelegate::RowPart> CollectionDelegate::partAt(const QStyleOptionViewItem& option,
                                                                      const CollectionRow& content,
                                                                      const QPoint& position) const
{
    for (const RowPart& part : parts(option, content))
        if (part.area.contains(position))
            return part;
    return std::nullopt;
}

QString CollectionDelegate::clickablePartAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                            const QPoint& position) const
{
    const std::optional<RowPart> part =
        partAt(option, index.data(CollectionModel::RowRole).value<CollectionRow>(), position);
    // A part that is not clickable, such as one that only has a tooltip, gives an empty name, the
    // same as no part.
    return part && part->clickable ? part->name : QString();
}

QRect CollectionDelegate::partRect(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QString& part) const
{
    // The first part with that name wins; an empty rect is returned when there is none.
    for (const RowPart& each : parts(option, index.data(CollectionModel::RowRole).value<CollectionRow>()))
        if (each.name == part)
            return each.area;
    return {};
}

bool CollectionDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    const bool checkable = index.flags().testFlag(Qt::ItemIsUserCheckable);
    // toggle flips between Checked and Unchecked, so a partial state becomes Checked. It returns
    // setData's result, so a model that refuses leaves the event unhandled.
    const auto toggle = [&] {
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    const auto onMenu = [&](const QPoint& position) {
        return m_hasRowMenu && menuRect(option.rect).contains(position) &&
               showsMenu(index.data(CollectionModel::RowRole).value<CollectionRow>());
    };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Presses and double clicks on the checkbox, the menu or a clickable part are accepted
            // without acting; the action runs on release below.
            return (checkable && checkBoxRect(option.rect).contains(position)) || onMenu(position) ||
                   !clickablePartAt(option, index, position).isEmpty();
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint position = mouse->position().toPoint();
            // Only the left button acts, and events from other buttons are left unhandled.
            if (mouse->button() != Qt::LeftButton)
                return false;
            // The checkbox is tested first, so it wins over any part under it.
            if (checkable && checkBoxRect(option.rect).contains(position))
                return toggle();
            const QString itemId = index.data(CollectionModel::ItemIdRole).toString();
            if (onMenu(position)) {
                const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
                // option.rect is in viewport coordinates, so the menu position is mapped from the
                // viewport to the screen; without a view, the local point is sent as it is.
                const QPoint global = view ? view->viewport()->mapToGlobal(position) : position;
                Q_EMIT menuRequested(itemId, global);
                return true;
            }
            if (const QString part = clickablePartAt(option, index, position); !part.isEmpty()) {
                Q_EMIT partClicked(itemId, part);
                return true;
            }
            return false;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Space or Select toggles a checkable row, and other keys are left unhandled.
            return checkable && (key == Qt::Key_Space || key == Qt::Key_Select) && toggle();
        }
        default:
            return false;
    }
}

bool CollectionDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // The checkbox tooltip is checked before the parts, so it wins where they overlap.
    if (event->type() == QEvent::ToolTip && index.flags().testFlag(Qt::ItemIsUserCheckable) &&
        checkBoxRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), checkBoxToolTip(index), view);
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        const std::optional<RowPart> part =
            partAt(option, index.data(CollectionModel::RowRole).value<CollectionRow>(), event->pos());
        if (part && !part->toolTip.isEmpty()) {
            // Passing the part's area makes Qt hide the tip once the cursor leaves that part.
            QToolTip::showText(event->globalPos(), part->toolTip, view->viewport(), part->area);
            return true;
        }
    }
    // Everywhere else, the standard tooltip handling runs.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

QString CollectionDelegate::checkBoxToolTip(const QModelIndex& index)
{
    // The tooltip names the row by its item id, after "Pilih ".
    return QStringLiteral("Pilih ") + index.data(CollectionModel::ItemIdRole).toString();
}

}  // namespace tessaly

#include "moc_collection_delegate.cpp"
