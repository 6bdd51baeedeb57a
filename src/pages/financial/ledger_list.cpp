/*
 * Model and delegate for the receivables and payables list, grouped by party. The model flattens
 * the groups into items. Each shown group gets a Group heading. When its party is open, the
 * heading is followed by a Figures item and one Bill item per row. toggle inserts or removes those
 * items in place, and m_contentHeight is kept equal to the sum of heightOf over all items. The
 * delegate draws Group and Bill items through a CommercialCardDelegate, with bills indented, and
 * draws Figures itself as three totals and two export buttons. Clicks become toggleClicked,
 * payClicked or exportClicked signals, each carrying the flat item index.
 */
#include "pages/financial/ledger_list.h"

#include "core/async.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <utility>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Bills and figures sit this far in from their group's card.
constexpr int kLedgerIndent = 3 * theme::kGrid;
// This gap is taken off the bottom of the Figures card and also separates the two export buttons.
constexpr int kLedgerGap = theme::kGrid;
// This padding is the inner margin of the Figures card, used by both the columns and the export
// buttons.
constexpr int kLedgerPadding = 2 * theme::kGrid;
// The export button size is shared by painting and hit testing through exportButtonRect, so the
// drawn button and its click area match.
constexpr int kExportButtonWidth = 96;
constexpr int kExportButtonHeight = 36;
// This is the fill of the Figures card, which sets it apart from the white cards around it.
const QColor kFiguresTint{0xF0, 0xF4, 0xFB};

// Only the left edge moves in; the right edge stays where it was.
QRect indentedEntry(const QRect& entry)
{
    return entry.adjusted(kLedgerIndent, 0, 0, 0);
}

// The Indonesian literal is passed through financeLabel for the given language code.
QString ledgerText(const char* indonesian, const QString& languageCode)
{
    return financeLabel(QString::fromUtf8(indonesian), languageCode);
}

}  // namespace

// The heights are fixed per entry kind. sizeHint and m_contentHeight both come from this function,
// so they agree. The final return covers a value outside the three cases.
int LedgerListModel::heightOf(Entry entry)
{
    switch (entry) {
        case Entry::Group:
            return 80;
        case Entry::Figures:
            return 120;
        case Entry::Bill:
            return 96;
    }
    return 80;
}

LedgerListModel::LedgerListModel(QObject* parent) : QAbstractListModel(parent) {}

// This is a full reset. m_open is not cleared, so a party that was open stays open after new data
// arrives, as long as its partyId is shown again.
void LedgerListModel::show(QList<Json> rows, QList<LedgerGroup> groups, QList<int> shownGroups, QString languageCode)
{
    beginResetModel();
    // std::exchange moves the previous rows out and passes them to releaseOffThread instead of
    // freeing them on this thread.
    releaseOffThread(std::exchange(m_rows, std::move(rows)));
    m_groups = std::move(groups);
    // These are indexes into m_groups, in the order the groups are displayed.
    m_shownGroups = std::move(shownGroups);
    m_languageCode = std::move(languageCode);
    rebuildItems();
    endResetModel();
}

// The item count does not change, so one dataChanged over every item repaints the text without a
// reset. An unchanged code does nothing.
void LedgerListModel::setLanguageCode(const QString& languageCode)
{
    if (languageCode == m_languageCode)
        return;
    m_languageCode = languageCode;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
}

// The Figures item comes first, then the bills in the group's row order. Figures uses -1 because
// it stands for no single row.
QList<LedgerListModel::Item> LedgerListModel::openItems(int group) const
{
    QList<Item> items;
    const LedgerGroup& shown = m_groups.at(group);
    items.reserve(shown.rows.size() + 1);
    items.append(Item{Entry::Figures, group, -1});
    for (const int row : shown.rows)
        items.append(Item{Entry::Bill, group, row});
    return items;
}

void LedgerListModel::rebuildItems()
{
    m_items.clear();
    m_contentHeight = 0;
    for (const int group : std::as_const(m_shownGroups)) {
        m_items.append(Item{Entry::Group, group, -1});
        // Open state is keyed by partyId rather than by group index, so it stays correct when the
        // groups list is rebuilt.
        if (m_open.contains(m_groups.at(group).partyId))
            m_items.append(openItems(group));
    }
    for (const Item& item : std::as_const(m_items))
        m_contentHeight += heightOf(item.entry);
}

// Any item of a group, whether heading, Figures or Bill, toggles that group. For example, an open
// group with 3 rows whose heading is at item 4 loses items 5 to 8 (count 4), and the height drops
// by 120 + 3 × 96 = 408.
void LedgerListModel::toggle(int item)
{
    if (item < 0 || item >= m_items.size())
        return;
    const int group = m_items.at(item).group;
    // The heading is found by a linear scan over the items, because the clicked item may be below
    // it.
    const int heading = headingOf(m_groups.at(group).partyId);
    const QString& party = m_groups.at(group).partyId;
    if (m_open.contains(party)) {
        const int count = int(m_groups.at(group).rows.size()) + 1;
        beginRemoveRows({}, heading + 1, heading + count);
        m_open.remove(party);
        m_items.remove(heading + 1, count);
        m_contentHeight -= heightOf(Entry::Figures) + (count - 1) * heightOf(Entry::Bill);
        endRemoveRows();
        return;
    }
    const QList<Item> opened = openItems(group);
    beginInsertRows({}, heading + 1, heading + int(opened.size()));
    m_open.insert(party);
    // Default items are inserted first and then overwritten by the copy, which keeps the insert
    // inside begin/endInsertRows.
    m_items.insert(heading + 1, opened.size(), Item{});
    std::copy(opened.cbegin(), opened.cend(), m_items.begin() + heading + 1);
    m_contentHeight += heightOf(Entry::Figures) + int(opened.size() - 1) * heightOf(Entry::Bill);
    endInsertRows();
}

// Copies of the item's group rows are returned in group order, taken from m_rows.
QList<Json> LedgerListModel::groupRows(int item) const
{
    QList<Json> rows;
    for (const int row : groupOf(item).rows)
        rows.append(m_rows.at(row));
    return rows;
}

int LedgerListModel::headingOf(const QString& partyId) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        if (item.entry == Entry::Group && m_groups.at(item.group).partyId == partyId)
            return i;
    }
    return -1;
}

// The list is flat, so only the invisible root has children.
int LedgerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant LedgerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item& item = m_items.at(index.row());
    const LedgerGroup& group = m_groups.at(item.group);
    // EntryRole is answered before any card is built, so sizeHint and the delegate's dispatch stay
    // cheap.
    if (role == EntryRole)
        return int(item.entry);
    const bool english = m_languageCode == QLatin1String("en");
    CommercialCard card;
    switch (item.entry) {
        case Entry::Group: {
            const bool open = m_open.contains(group.partyId);
            // A group without a name shows a placeholder title and the letter "?".
            card.title = group.name.isEmpty() ? QStringLiteral("Nama tidak ditemukan") : group.name;
            card.letter = group.name.isEmpty() ? QStringLiteral("?") : group.name.left(1).toUpper();
            card.subtitle = ledgerGroupLine(group, m_languageCode);
            card.trailing = money(Json(group.totals.remaining));
            const QString hint = open ? (english ? QStringLiteral("Close") : QStringLiteral("Tutup"))
                                      : (english ? QStringLiteral("Open") : QStringLiteral("Buka"));
            // The toggle button's icon and hint flip with the open state.
            card.buttons = {{QStringLiteral("toggle"),
                             open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), hint, true}};
            break;
        }
        case Entry::Figures:
            card.title =
                ledgerText("Total tagihan", m_languageCode) + QStringLiteral(" ") + money(Json(group.totals.billed));
            card.subtitle = ledgerText("Sudah dibayar", m_languageCode) + QStringLiteral(" ") +
                            money(Json(group.totals.paid)) + QStringLiteral("\n") +
                            ledgerText("Sisa saldo", m_languageCode) + QStringLiteral(" ") +
                            money(Json(group.totals.remaining));
            card.tappable = false;
            break;
        case Entry::Bill: {
            const Json& row = m_rows.at(item.row);
            const qint64 remaining = ledgerRemaining(row);
            // A bill counts as open while paidAmount is below amount. For example, amount 500000
            // with 500000 paid, or more, gets the "settled" button instead of "pay".
            const bool open = numValue(jsonMember(row, "paidAmount")) < numValue(jsonMember(row, "amount"));
            card.icon = QStringLiteral("receipt_long");
            card.title = ledgerNumber(row);
            card.subtitle = ledgerBillLines(row, m_languageCode);
            card.trailing = money(Json(remaining));
            card.buttons = {open ? CommercialCardButton{QStringLiteral("pay"), QStringLiteral("payments"),
                                                        english ? QStringLiteral("Record payment")
                                                                : QStringLiteral("Catat pembayaran"),
                                                        true}
                                 : CommercialCardButton{QStringLiteral("settled"), QString(),
                                                        english ? QStringLiteral("Settled") : QStringLiteral("Lunas"),
                                                        false}};
            card.tappable = false;
            break;
        }
    }
    if (role == CommercialCardModel::CardRole)
        return QVariant::fromValue(card);
    // The display and accessible text join the title and every subtitle line with " · ".
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(card.title + QStringLiteral(" · ") +
                       QString(card.subtitle).replace(u'\n', QStringLiteral(" · ")));
    return {};
}

// Button names map to signals: "toggle" emits toggleClicked and "pay" emits payClicked, while any
// other name, such as "settled", emits nothing. Tapping anywhere on a card also toggles.
LedgerDelegate::LedgerDelegate(QObject* parent) : QStyledItemDelegate(parent), m_cards(new CommercialCardDelegate(this))
{
    connect(m_cards, &CommercialCardDelegate::buttonClicked, this,
            [this](int item, const QString& name, const QPoint&) {
                if (name == QLatin1String("toggle"))
                    Q_EMIT toggleClicked(item);
                else if (name == QLatin1String("pay"))
                    Q_EMIT payClicked(item);
            });
    connect(m_cards, &CommercialCardDelegate::tapped, this, [this](int item) { Q_EMIT toggleClicked(item); });
}

// The card is the indented entry less kLedgerGap at the bottom. The buttons sit kLedgerPadding in
// from its right and bottom edges. With the card's right edge at R, summary starts at R −
// kLedgerPadding − 96 and detail one width and one gap further left.
QRect LedgerDelegate::exportButtonRect(const QRect& entry, bool summary)
{
    const QRect card = indentedEntry(entry).adjusted(0, 0, 0, -kLedgerGap);
    const int right = card.right() - kLedgerPadding + 1;
    const int top = card.bottom() - kLedgerPadding - kExportButtonHeight + 1;
    const int left = right - (summary ? 1 : 2) * kExportButtonWidth - (summary ? 0 : kLedgerGap);
    return {left, top, kExportButtonWidth, kExportButtonHeight};
}

// This is the same rectangle the card delegate uses for a single button on the indented card, so
// the check icon lands on the Settled button.
QRect LedgerDelegate::billButtonRect(const QRect& entry)
{
    return CommercialCardDelegate::buttonRects(indentedEntry(entry), 1).constFirst();
}

// The width follows the view, and the height comes from the entry kind.
QSize LedgerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto entry = LedgerListModel::Entry(index.data(LedgerListModel::EntryRole).toInt());
    return {option.rect.width(), LedgerListModel::heightOf(entry)};
}

void LedgerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto entry = LedgerListModel::Entry(index.data(LedgerListModel::EntryRole).toInt());
    if (entry == LedgerListModel::Entry::Figures) {
        paintFigures(painter, option, index);
        return;
    }
    QStyleOptionViewItem card(option);
    if (entry == LedgerListModel::Entry::Bill)
        card.rect = indentedEntry(option.rect);
    m_cards->paint(painter, card, index);
    const auto shown = index.data(CommercialCardModel::CardRole).value<CommercialCard>();
    // A settled bill gets a check icon painted over its button, inset 8 px on each side.
    if (entry == LedgerListModel::Entry::Bill && shown.buttons.constFirst().name == QLatin1String("settled")) {
        iconNamed(QStringLiteral("check_circle"), theme::kHealthy)
            .paint(painter, billButtonRect(option.rect).adjusted(8, 8, -8, -8));
    }
}

void LedgerDelegate::paintFigures(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The model is assumed to be a LedgerListModel; groupOf and languageCode are read from it.
    const auto* model = static_cast<const LedgerListModel*>(index.model());
    const LedgerGroup& group = model->groupOf(index.row());
    const QString& language = model->languageCode();
    // This is the same card rectangle exportButtonRect derives, so the buttons sit inside this
    // outline.
    const QRect card = indentedEntry(option.rect).adjusted(0, 0, 0, -kLedgerGap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half-pixel inset centres the 1 px border on whole pixels.
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(outline, kFiguresTint);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? theme::kPrimary : theme::kBorder, focused ? 2 : 1));
    painter->drawPath(outline);

    const struct {
        const char* label;
        qint64 value;
        bool prominent;
    } figures[] = {{"Total tagihan", group.totals.billed, false},
                   {"Sudah dibayar", group.totals.paid, false},
                   {"Sisa saldo", group.totals.remaining, true}};
    // There are three equal columns inside the padding. For example, a 600 px card with 16 px
    // padding gives (600 − 32) / 3 = 189 px per column.
    const int columnWidth = (card.width() - 2 * kLedgerPadding) / 3;
    QFont labelFont = option.font;
    labelFont.setPixelSize(12);
    QFont valueFont = financeAmountFont(16);
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics valueMetrics(valueFont);
    for (int i = 0; i < 3; ++i) {
        const QRect column(card.left() + kLedgerPadding + i * columnWidth, card.top() + kLedgerPadding,
                           columnWidth - kLedgerGap, labelMetrics.height() + valueMetrics.height() + 4);
        painter->setFont(labelFont);
        painter->setPen(theme::kMutedText);
        const QString label = ledgerText(figures[i].label, language);
        painter->drawText(QRect(column.left(), column.top(), column.width(), labelMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          labelMetrics.elidedText(label, Qt::ElideRight, column.width()));
        painter->setFont(valueFont);
        painter->setPen(figures[i].prominent ? theme::kPrimary : theme::kText);
        const QString value = money(Json(figures[i].value));
        painter->drawText(
            QRect(column.left(), column.top() + labelMetrics.height() + 4, column.width(), valueMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, valueMetrics.elidedText(value, Qt::ElideLeft, column.width()));
    }
    // Export buttons appear only when the group has a partyId. editorEvent checks the same
    // condition, so a click where no button is drawn is ignored.
    if (!group.partyId.isEmpty()) {
        const bool english = language == QLatin1String("en");
        const QString texts[] = {english ? QStringLiteral("Details") : QStringLiteral("Detail"),
                                 english ? QStringLiteral("Summary") : QStringLiteral("Rekap")};
        QFont buttonFont = option.font;
        buttonFont.setBold(true);
        painter->setFont(buttonFont);
        for (int i = 0; i < 2; ++i) {
            // i == 1 is the summary button, placed rightmost.
            const QRect button = exportButtonRect(option.rect, i == 1);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
            painter->fillPath(shape, theme::kSurface);
            painter->setPen(QPen(theme::kBorder, 1));
            painter->drawPath(shape);
            painter->setPen(theme::kPrimary);
            painter->drawText(button, Qt::AlignCenter, texts[i]);
        }
    }
    painter->restore();
}

// Group and Bill events go to the card delegate with the same indented rectangle paint uses, so
// the click areas match the drawing. For Figures, only a left-button release on an export button
// is handled, and that event is consumed.
bool LedgerDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    const auto entry = LedgerListModel::Entry(index.data(LedgerListModel::EntryRole).toInt());
    if (entry != LedgerListModel::Entry::Figures) {
        QStyleOptionViewItem card(option);
        if (entry == LedgerListModel::Entry::Bill)
            card.rect = indentedEntry(option.rect);
        return m_cards->editorEvent(event, model, card, index);
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* ledger = static_cast<const LedgerListModel*>(model);
    if (mouse->button() != Qt::LeftButton || ledger->groupOf(index.row()).partyId.isEmpty())
        return false;
    for (const bool summary : {false, true}) {
        if (exportButtonRect(option.rect, summary).contains(mouse->position().toPoint())) {
            Q_EMIT exportClicked(index.row(), summary ? QStringLiteral("summary") : QStringLiteral("detail"));
            return true;
        }
    }
    return false;
}

// Tooltips on Figures use the default behaviour. Other items use the card delegate with the same
// indented rectangle as in paint.
bool LedgerDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const auto entry = LedgerListModel::Entry(index.data(LedgerListModel::EntryRole).toInt());
    if (entry == LedgerListModel::Entry::Figures)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem card(option);
    if (entry == LedgerListModel::Entry::Bill)
        card.rect = indentedEntry(option.rect);
    return m_cards->helpEvent(event, view, card, index);
}

}  // namespace tessaly

#include "moc_ledger_list.cpp"
