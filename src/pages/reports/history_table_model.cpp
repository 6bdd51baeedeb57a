/*
 * Presents the history entries of one page as a flat 15-column Qt table. setRows resets the model
 * and stores the entries with the shared lookups. It also works out each row's item-name and
 * item-quantity texts once. data() then derives each cell's text through text(), and adds
 * alignment, plus icons and background colours for the status and sync cells. retranslate() only
 * emits change signals, so views fetch header and cell texts again in the current language.
 */
#include "pages/reports/history_table_model.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "pages/reports/history_row_view.h"
#include "pages/reports/report_filters.h"
#include "ui/icons/icon.h"

#include <QBrush>
#include <QColor>

namespace tessaly {

namespace {

// Background of the Status cell: a red tint for voided sales and a green tint for the rest.
const QColor kVoidedGround(0xFF, 0xE4, 0xE1);
const QColor kCompletedGround(0xDC, 0xFA, 0xE6);

// Money columns are right-aligned in data(); every other column is left-aligned.
bool isMoney(int column)
{
    return column == HistoryTableModel::Discount || column == HistoryTableModel::Total ||
           column == HistoryTableModel::Paid || column == HistoryTableModel::Change;
}

}  // namespace

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void HistoryTableModel::setRows(QList<HistoryEntry> rows, std::shared_ptr<const ReportLookups> lookups)
{
    // The swap is bracketed by a model reset, so attached views drop every index they held into
    // the old rows.
    beginResetModel();
    m_rows = std::move(rows);
    m_lookups = std::move(lookups);
    // Rebuilt in the same order as m_rows, so row i's item texts sit at index i. text() reads
    // entry 0 as the names and entry 1 as the quantities.
    m_itemColumns.clear();
    for (const HistoryEntry& entry : m_rows)
        m_itemColumns.append(visibleItemColumns(entry));
    endResetModel();
}

void HistoryTableModel::retranslate()
{
    // Nothing language-dependent is cached. Signalling a change over every header and over the
    // whole grid makes views ask again, and the texts are then built for the current language.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent never has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryTableModel::text(int row, int column) const
{
    // The row must lie within m_rows; data() ensures this with checkIndex before calling.
    const HistoryEntry& entry = m_rows.at(row);
    switch (column) {
        case Time:
            return historyTimeText(entry);
        case TransactionId:
            // Only the first eight characters of the transaction id are shown.
            return entry.id().left(8);
        case Branch:
            return entry.text(HistoryKey::BranchId);
        case Cashier:
            // The lookups are dereferenced here, so setRows must have been given non-null lookups
            // before a Cashier cell is read.
            return m_lookups->directory.cashierName(entry.text(HistoryKey::CashierId));
        case Payment:
            return entry.text(HistoryKey::PaymentMethod);
        case PaymentDetail:
            return entry.text(HistoryKey::PaymentDetail);
        case ItemNames:
            return m_itemColumns.at(row).at(0);
        case ItemQuantities:
            return m_itemColumns.at(row).at(1);
        case Status:
            return entry.statusText(AppLocale::instance().isEnglish());
        case Discount:
            return formatRupiah(entry.amount(HistoryKey::Discount));
        case Total:
            // Total shows the entry's net total, not a stored amount field.
            return formatRupiah(entry.netTotal());
        case Paid:
            return formatRupiah(entry.amount(HistoryKey::Paid));
        case Change:
            return formatRupiah(entry.amount(HistoryKey::ChangeAmount));
        case Sync:
            return historyTableSyncLabel(entry);
        // Actions gets no text here, and neither does any other column not listed.
        default:
            return {};
    }
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const
{
    // Indexes from another model or out of range return an empty value, so text() and m_rows.at()
    // below only see valid rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip carries the same text as the cell.
            return text(index.row(), column);
        case Qt::TextAlignmentRole:
            return isMoney(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::DecorationRole:
            // Status cells get a red cancel icon for voided sales and a green check otherwise;
            // Sync cells always get a grey sync icon.
            if (column == Status) {
                const bool voided = m_rows.at(index.row()).isVoided();
                return iconNamed(voided ? QStringLiteral("cancel") : QStringLiteral("check_circle"),
                                 voided ? QColor(0xB4, 0x23, 0x18) : QColor(0x06, 0x76, 0x47));
            }
            if (column == Sync)
                return iconNamed(QStringLiteral("sync"), QColor(0x5F, 0x6B, 0x7A));
            return {};
        case Qt::BackgroundRole:
            if (column == Status)
                return QBrush(m_rows.at(index.row()).isVoided() ? kVoidedGround : kCompletedGround);
            if (column == Sync)
                return QBrush(QColor(0xEE, 0xF2, 0xFA));
            return {};
        default:
            return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are answered. Vertical headers and other roles return an
    // empty value, which leaves them to the view.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    switch (section) {
        case Time:
            return reportText(QStringLiteral("Waktu"), QStringLiteral("Time"));
        case TransactionId:
            return reportText(QStringLiteral("ID Transaksi"), QStringLiteral("Transaction ID"));
        case Branch:
            return reportText(QStringLiteral("Cabang"), QStringLiteral("Branch"));
        case Cashier:
            return reportText(QStringLiteral("Kasir"), QStringLiteral("Cashier"));
        case Payment:
            return reportText(QStringLiteral("Pembayaran"), QStringLiteral("Payment"));
        case PaymentDetail:
            return reportText(QStringLiteral("Detail Pembayaran"), QStringLiteral("Payment Details"));
        case ItemNames:
            return reportText(QStringLiteral("Nama Barang"), QStringLiteral("Product Name"));
        case ItemQuantities:
            return reportText(QStringLiteral("Jumlah Barang"), QStringLiteral("Quantity"));
        case Status:
            return QStringLiteral("Status");
        case Discount:
            return reportText(QStringLiteral("Diskon"), QStringLiteral("Discount"));
        case Total:
            return QStringLiteral("Total");
        case Paid:
            return reportText(QStringLiteral("Dibayar"), QStringLiteral("Paid"));
        case Change:
            return reportText(QStringLiteral("Kembalian"), QStringLiteral("Change"));
        case Sync:
            return reportText(QStringLiteral("Sinkronisasi"), QStringLiteral("Sync"));
        default:
            // Reached by Actions. "Status" and "Total" above are the same in both languages, so
            // they skip reportText.
            return reportText(QStringLiteral("Aksi"), QStringLiteral("Actions"));
    }
}

}  // namespace tessaly

#include "moc_history_table_model.cpp"
