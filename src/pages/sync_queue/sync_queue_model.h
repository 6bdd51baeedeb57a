#pragma once

#include "pages/sync_queue/sync_queue_rows.h"

#include <QAbstractListModel>
#include <QList>

namespace tessaly {

// The lines of the sync-queue view, a snapshot that does not change while the view is open. The display role is
// the title.
class SyncQueueModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1,
        // bool: the entry's last send failed.
        FailedRole,
        // bool: the line has the closing's button instead of the menu.
        VerifiesClosingRole,
    };

    explicit SyncQueueModel(QList<SyncQueueRow> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const SyncQueueRow& line(int row) const { return m_rows.at(row); }

private:
    QList<SyncQueueRow> m_rows;
};

}  // namespace tessaly
