/*
 * Serves a fixed list of SyncQueueRow, moved in at construction, as a flat list model. data() maps
 * the display role and three custom roles to the row's title, subtitle, failed state and closing
 * flag. roleNames() adds names for the custom roles to the base set.
 */
#include "pages/sync_queue/sync_queue_model.h"

namespace tessaly {

SyncQueueModel::SyncQueueModel(QList<SyncQueueRow> rows, QObject* parent)
    : QAbstractListModel(parent), m_rows(std::move(rows))
{
}

int SyncQueueModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SyncQueueModel::data(const QModelIndex& index, int role) const
{
    // An invalid index, or one with a valid parent, gets an empty QVariant instead of reading
    // m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SyncQueueRow& row = m_rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return row.title();
        case SubtitleRole:
            return row.subtitle();
        case FailedRole:
            return row.entry.failed();
        case VerifiesClosingRole:
            return row.verifiesClosing();
        default:
            return {};
    }
}

QHash<int, QByteArray> SyncQueueModel::roleNames() const
{
    // Starts from the base role names, so the display role keeps its standard name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(SubtitleRole, "subtitle");
    names.insert(FailedRole, "failed");
    names.insert(VerifiesClosingRole, "verifiesClosing");
    return names;
}

}  // namespace tessaly

#include "moc_sync_queue_model.cpp"
