/*
 * Presents the page's ProductIndex to Qt views as a flat table. Each filter setter stores its
 * value and calls refilter, which resets the model around a new list of positions into the index's
 * products and a matching list of their ids. data and headerData turn a product and a column into
 * text, tooltip, check state, alignment and colour, and the display and tooltip roles share
 * displayText. The pick column's check state reads m_selection: setData changes it and emits
 * selectionToggled for the owner, while setSelection replaces it from outside and emits no such
 * signal.
 */
#include "pages/master_data/product_list_model.h"

#include "core/async.h"
#include "data/documents/receipt_service.h"
#include "ui/theme/theme.h"

#include <QBrush>

#include <utility>

namespace tessaly {

namespace {

// Empty or whitespace-only text shows as a dash so an unset barcode or category leaves no blank
// cell; other text is returned untrimmed.
QString orDash(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text;
}

// Money and stock columns align right; data and headerData both call this so the cells line up
// with their headers.
bool alignsRight(int column)
{
    return column == kCostColumn || column == kPriceColumn || column == kStockColumn;
}

}  // namespace

ProductListModel::ProductListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ProductListModel::setIndex(ProductIndex index)
{
    // The replaced index is a long list of small objects: freeing it would pause the window.
    releaseOffThread(std::exchange(m_index, std::move(index)));
    // The new products must be refiltered at once, since the old positions index into the replaced
    // list and productAt would read the wrong products or run past the end.
    refilter();
}

void ProductListModel::setQuery(const QString& query)
{
    // An unchanged value returns early so a repeated call does not reset the model; each reset
    // makes every attached view rebuild and makes the page lay out its cards again.
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

void ProductListModel::setSortCode(const QString& sortCode)
{
    if (sortCode == m_sortCode)
        return;
    m_sortCode = sortCode;
    refilter();
}

void ProductListModel::setCategory(const QString& category)
{
    if (category == m_category)
        return;
    m_category = category;
    refilter();
}

void ProductListModel::setStockFilter(const QString& filter)
{
    if (filter == m_stockFilter)
        return;
    m_stockFilter = filter;
    refilter();
}

void ProductListModel::setSelection(const QSet<QString>& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    // Only the pick column's check state changes, so one dataChanged over that column is enough
    // and no reset is needed; with no rows there is no valid range to emit.
    if (!m_visible.isEmpty())
        Q_EMIT dataChanged(index(0, kPickColumn), index(rowCount() - 1, kPickColumn), {Qt::CheckStateRole});
}

void ProductListModel::refilter()
{
    // The visible list can change both order and length, so the model is reset rather than patched
    // with row moves; positions and ids are rebuilt between begin and end so views never see the
    // two out of step.
    beginResetModel();
    m_visible = visibleProductPositions(m_index, m_query, m_sortCode, m_category, m_stockFilter);
    m_visibleIds.clear();
    m_visibleIds.reserve(m_visible.size());
    for (const qsizetype position : std::as_const(m_visible))
        m_visibleIds.append(m_index.products.at(position).id);
    endResetModel();
}

int ProductListModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_visible.size());
}

int ProductListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kProductColumnCount;
}

QVariant ProductListModel::displayText(const Product& product, int column) const
{
    switch (column) {
        case kIdColumn:
            return product.id;
        case kBarcodeColumn:
            return orDash(product.barcode);
        case kNameColumn:
            return product.name;
        case kCategoryColumn:
            return orDash(product.category);
        case kUnitColumn:
            return product.unit;
        case kCostColumn:
            return ReceiptService::money(product.cost);
        case kPriceColumn:
            return ReceiptService::money(product.price);
        case kStockColumn:
            // A product at or below its minimum, or without stock, gets " · Menipis" after its
            // stock figure.
            return QString(productStockText(product) +
                           (isLowOnStock(product) ? QStringLiteral(" · Menipis") : QString()));
        default:
            return {};
    }
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const
{
    // Indexes from another model or with a row out of range are rejected before productAt, which
    // calls at() on the visible positions.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Product& product = productAt(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return displayText(product, column);
        case Qt::ToolTipRole:
            // Cut cells show their whole text on hover.
            if (column == kIdColumn || column == kNameColumn || column == kStockColumn || column == kBarcodeColumn ||
                column == kCategoryColumn)
                return displayText(product, column);
            if (column == kPickColumn)
                return QString(QStringLiteral("Pilih ") + product.id);
            return {};
        case Qt::CheckStateRole:
            if (column != kPickColumn)
                return {};
            return m_selection.contains(product.id) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter | (alignsRight(column) ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::ForegroundRole:
            // Only the stock cell of a low product turns the error colour; the rest keep the
            // view's colour.
            if (column == kStockColumn && isLowOnStock(product))
                return QBrush(theme::kError);
            return {};
        case ProductIdRole:
            return product.id;
        case LowStockRole:
            return isLowOnStock(product);
        default:
            return {};
    }
}

bool ProductListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the pick column's check state can be written; any other role or column returns false
    // and leaves the model unchanged.
    if (role != Qt::CheckStateRole || index.column() != kPickColumn ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const QString id = productAt(index.row()).id;
    // Any state other than Checked, including PartiallyChecked, clears the product from the
    // selection.
    const bool selected = value.value<Qt::CheckState>() == Qt::Checked;
    if (selected)
        m_selection.insert(id);
    else
        m_selection.remove(id);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    // dataChanged repaints the box; selectionToggled lets the page store the change in the
    // workspace, and the page's refresh later passes the stored set back through setSelection.
    Q_EMIT selectionToggled(id, selected);
    return true;
}

Qt::ItemFlags ProductListModel::flags(const QModelIndex& index) const
{
    // An invalid index gets no flags. Every cell is enabled but not selectable or editable, and
    // only the pick column is checkable.
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (index.column() == kPickColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ProductListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return productColumnLabel(section);
    if (role == Qt::TextAlignmentRole) {
        // The action column's header is centred, the money and stock headers align right and the
        // rest align left.
        const Qt::Alignment horizontal = section == kActionColumn ? Qt::AlignHCenter
                                         : alignsRight(section)   ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
        return QVariant::fromValue(Qt::AlignVCenter | horizontal);
    }
    return {};
}

}  // namespace tessaly
