#include "workspace/workspace.h"

#include "data/database/automatic_backup_password.h"

#include <QPointer>

namespace tessaly {

// The day's safety backup, started after the first full load and not awaited. Its failures are only logged (by
// the caller's runAction): a backup that could not be made must not interrupt the cashier.
QCoro::Task<> Workspace::automaticSafetyBackup()
{
    const QPointer<Workspace> self(this);
    auto backing = makeAutomaticSafetyBackup(database(), m_inputs.plugins.secureStorage);
    const std::optional<QString> written = co_await std::move(backing);
    if (written && self)
        Q_EMIT self->noticeRequested(QStringLiteral("Backup otomatis tersimpan dengan aman"));
}

}  // namespace tessaly
