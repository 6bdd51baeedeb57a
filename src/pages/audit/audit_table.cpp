/*
 * Presents one page of audit entries to a table view and draws a page-wide tick box in its header.
 * The model holds the entries, a directory of cashier and branch names, and the set of ticked ids;
 * setPage replaces all three with a model reset, while setSelected refreshes only the tick column.
 * Neither model nor header changes the selection itself: clicks come out as tickRequested and
 * tickAllRequested, and the new set returns through setSelected once the owner has stored it.
 */
#include "pages/audit/audit_table.h"

#include "core/app_locale.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace tessaly {

namespace {

// Shown in cells that have no value.
const QString kEmptyAuditCell = QStringLiteral("—");

QString auditCellOrDash(const QString& text)
{
    return text.isEmpty() ? kEmptyAuditCell : text;
}

// At most two lines of the text: the table's rows are two lines high.
QString firstTwoLines(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Example: "a\nb\nc" gives "a\nb…"; text of two lines or fewer comes back unchanged.
    return lines.size() <= 2 ? text : lines.at(0) + QLatin1Char('\n') + lines.at(1) + QStringLiteral("…");
}

}  // namespace

void AuditTableModel::setPage(QList<AuditListEntry> entries, AuditDirectory directory, QSet<qint64> selected)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_directory = std::move(directory);
    m_selected = std::move(selected);
    endResetModel();
}

void AuditTableModel::setSelected(QSet<qint64> selected)
{
    m_selected = std::move(selected);
    // An empty page has no row range to signal; otherwise only the Tick column's CheckStateRole is
    // announced.
    if (!m_entries.isEmpty())
        Q_EMIT dataChanged(index(0, Tick), index(int(m_entries.size()) - 1, Tick), {Qt::CheckStateRole});
}

// Example: 3 of 100 entries ticked give PartiallyChecked, all 100 give Checked; an empty page
// gives Unchecked, since ticked stays 0.
Qt::CheckState AuditTableModel::pageTickState() const
{
    qsizetype ticked = 0;
    for (const AuditListEntry& listed : m_entries)
        ticked += m_selected.contains(listed.entry.id) ? 1 : 0;
    if (ticked == 0)
        return Qt::Unchecked;
    return ticked == m_entries.size() ? Qt::Checked : Qt::PartiallyChecked;
}

int AuditTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: valid parents have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int AuditTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString AuditTableModel::cellText(int row, int column) const
{
    const AuditListEntry& listed = m_entries.at(row);
    const AuditEntry& entry = listed.entry;
    switch (column) {
        case Time:
            return auditTableTime(listed);
        case Cashier:
            return auditCellOrDash(m_directory.cashierName(entry.actorId));
        case Branch:
            return m_directory.branchLabel(entry.branchId);
        case Activity:
            return auditCellOrDash(auditLabel(entry.action));
        case Description:
            // Two lines, the description then the record's id; firstTwoLines keeps both.
            return entry.description + QLatin1Char('\n') + entry.entityId;
        case Before:
            // Empty values show the dash; others go through readableAuditValue.
            return entry.beforeValue.isEmpty() ? kEmptyAuditCell : readableAuditValue(entry.beforeValue);
        case After:
            return entry.afterValue.isEmpty() ? kEmptyAuditCell : readableAuditValue(entry.afterValue);
        case Reason:
            return auditCellOrDash(entry.reason);
        default:
            return {};
    }
}

QVariant AuditTableModel::data(const QModelIndex& index, int role) const
{
    // Rows beyond the current entries give no data.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const int column = index.column();
    if (column == Tick && role == Qt::CheckStateRole)
        return m_selected.contains(m_entries.at(index.row()).entry.id) ? Qt::Checked : Qt::Unchecked;
    // The Details column has only an icon and a tooltip, no text.
    if (column == Details) {
        if (role == Qt::DecorationRole)
            return iconNamed(QStringLiteral("visibility"), theme::kPrimary);
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Lihat rincian audit");
        return {};
    }
    if (column == Activity && role == Qt::DecorationRole)
        return iconNamed(QStringLiteral("shield"), theme::kPrimary);
    // Display text is cut to two lines; the tooltip below carries the full text.
    if (role == Qt::DisplayRole)
        return firstTwoLines(cellText(index.row(), column));
    if (role == Qt::ToolTipRole && column != Tick)
        return cellText(index.row(), column);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

bool AuditTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != Tick || role != Qt::CheckStateRole)
        return false;
    // The model's tick state stays unchanged here; the view follows when the owner calls
    // setSelected with the new set.
    Q_EMIT tickRequested(m_entries.at(index.row()).entry.id, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags AuditTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == Tick)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant AuditTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case Time:
            return tx(QStringLiteral("Waktu"), QStringLiteral("Time"));
        case Cashier:
            return tx(QStringLiteral("Kasir"), QStringLiteral("Cashier"));
        case Branch:
            return tx(QStringLiteral("Cabang"), QStringLiteral("Branch"));
        case Activity:
            return tx(QStringLiteral("Aktivitas"), QStringLiteral("Activity"));
        case Description:
            return tx(QStringLiteral("Keterangan"), QStringLiteral("Description"));
        case Before:
            return tx(QStringLiteral("Sebelum"), QStringLiteral("Before"));
        case After:
            return tx(QStringLiteral("Sesudah"), QStringLiteral("After"));
        case Reason:
            return tx(QStringLiteral("Alasan"), QStringLiteral("Reason"));
        case Details:
            return tx(QStringLiteral("Rincian"), QStringLiteral("Details"));
        default:
            return {};
    }
}

AuditTableHeader::AuditTableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
}

void AuditTableHeader::setTickState(Qt::CheckState state)
{
    // Repaints only on a real change.
    if (state == m_state)
        return;
    m_state = state;
    viewport()->update();
}

void AuditTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The painter is restored after the base paint so the check box is drawn from a clean state.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != AuditTableModel::Tick)
        return;
    QStyleOptionButton box;
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    // A square of the style's indicator width, centred in the section.
    box.rect = QRect(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    // PartiallyChecked maps to State_NoChange, the style's mixed indicator.
    box.state = QStyle::State_Enabled | (m_state == Qt::Checked            ? QStyle::State_On
                                         : m_state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                                           : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

void AuditTableHeader::mousePressEvent(QMouseEvent* event)
{
    // A press on the Tick section is consumed: it asks to tick all unless all are already ticked,
    // and skips the base handler's section click handling.
    if (logicalIndexAt(event->position().toPoint()) == AuditTableModel::Tick) {
        Q_EMIT tickAllRequested(m_state != Qt::Checked);
        return;
    }
    QHeaderView::mousePressEvent(event);
}

}  // namespace tessaly

#include "moc_audit_table.cpp"
