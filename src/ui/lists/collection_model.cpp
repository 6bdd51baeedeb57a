/*
 * Keeps the entries of one list page and shows only those that match the query, in the order of
 * the sort code, each with a check state taken from the selection set. Changing the index, query
 * or sort code goes through refilter, which rebuilds the row positions and the ids shown under a
 * full model reset. Changing the selection or checkable flag only re-announces check states. Each
 * view row maps through m_visible to an entry position, and a row's content is built by the row
 * source only when data asks for it.
 */
#include "ui/lists/collection_model.h"

#include "core/async.h"

#include <utility>

namespace tessaly {

CollectionModel::CollectionModel(QObject* parent) : QAbstractListModel(parent) {}

void CollectionModel::setIndex(ListIndex index, CollectionRowSource rowOf)
{
    // A long list's entries take a while to free: they go on the pool.
    releaseOffThread(std::exchange(m_index, std::move(index)));
    m_rowOf = std::move(rowOf);
    // The row source is swapped before the reset, so that views reading rows afterwards get rows
    // that belong to the new index's positions.
    refilter();
}

void CollectionModel::setQuery(const QString& query)
{
    // An unchanged query returns early, which avoids a full reset that would rebuild the rows and
    // move the view back to the top.
    if (query == m_query)
        return;
    m_query = query;
    refilter();
}

void CollectionModel::setSortCode(const QString& sortCode)
{
    if (sortCode == m_sortCode)
        return;
    m_sortCode = sortCode;
    refilter();
}

void CollectionModel::setSelection(const QSet<QString>& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    // The selection does not change which rows are shown, so only the check states are announced
    // and no reset happens.
    announceChecks();
}

void CollectionModel::setCheckable(bool checkable)
{
    if (checkable == m_checkable)
        return;
    m_checkable = checkable;
    announceChecks();
}

int CollectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant CollectionModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // A view row is a position in m_visible, not in the entries; for example, view row 0 can be
    // entry 42 when the sort order puts that entry first.
    const qsizetype position = m_visible.at(index.row());
    switch (role) {
        case ItemIdRole:
            return m_index.entries().at(position).id;
        case Qt::DisplayRole:
            return m_rowOf ? m_rowOf(position).title : m_index.entries().at(position).id;
        case RowRole:
            return m_rowOf ? QVariant::fromValue(m_rowOf(position)) : QVariant();
        case Qt::CheckStateRole:
            // Lists that cannot be checked return no check state, so the view draws no box.
            if (!m_checkable)
                return {};
            return m_selection.contains(m_index.entries().at(position).id) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
    }
}

bool CollectionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !m_checkable ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const QString& id = m_index.entries().at(m_visible.at(index.row())).id;
    // Any value other than Checked clears the id, and that includes PartiallyChecked and an empty
    // variant.
    const bool selected = value.value<Qt::CheckState>() == Qt::Checked;
    if (selected)
        m_selection.insert(id);
    else
        m_selection.remove(id);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT selectionToggled(id, selected);
    return true;
}

Qt::ItemFlags CollectionModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_checkable)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QHash<int, QByteArray> CollectionModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ItemIdRole, "itemId");
    names.insert(RowRole, "row");
    return names;
}

void CollectionModel::refilter()
{
    beginResetModel();
    // A reset is used because both the set of rows and their order can change completely;
    // m_visibleIds is rebuilt in the same order as m_visible.
    m_visible = m_index.visible(m_query, m_sortCode);
    m_visibleIds.clear();
    m_visibleIds.reserve(m_visible.size());
    for (const qsizetype position : m_visible)
        m_visibleIds.append(m_index.entries().at(position).id);
    endResetModel();
}

void CollectionModel::announceChecks()
{
    // With no rows, index(-1) would be invalid, so no signal is sent; with 3 rows, a single signal
    // covers index(0) through index(2).
    if (!m_visible.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_visible.size()) - 1), {Qt::CheckStateRole});
}

}  // namespace tessaly

#include "moc_collection_model.cpp"
