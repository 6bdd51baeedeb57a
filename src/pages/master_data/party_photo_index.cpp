/*
 * Keeps a map from party id to photo file for one kind, refilled in full from the settings whose
 * keys start with kind + "_photo_".
 */
#include "pages/master_data/party_photo_index.h"

#include "core/async.h"
#include "data/database/settings_store.h"
#include "workspace/workspace.h"

#include <QFileInfo>
#include <QPointer>

namespace tessaly {

PartyPhotoIndex::PartyPhotoIndex(Workspace& workspace, QString kind, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_kind(std::move(kind))
{
}

void PartyPhotoIndex::reload()
{
    // Each reload bumps the generation, so only the latest read fills the map and earlier reads
    // still running are dropped.
    runAction(QStringLiteral("read the party photos"), read(++m_generation));
}

QString PartyPhotoIndex::photoOf(const QString& id) const
{
    const QString file = m_files.value(id);
    // A recorded file that no longer exists on disk reads as no photo; the disk is checked at each
    // call.
    return !file.isEmpty() && QFileInfo::exists(file) ? file : QString();
}

QCoro::Task<> PartyPhotoIndex::read(int generation)
{
    const QPointer<PartyPhotoIndex> self(this);
    const QString prefix = m_kind + QStringLiteral("_photo_");
    SettingsStore settings(m_workspace.database());
    auto reading = settings.settingsWithPrefix(prefix);
    const QHash<QString, QString> found = co_await std::move(reading);
    if (!self || generation != m_generation)
        co_return;
    m_files.clear();
    for (auto entry = found.cbegin(); entry != found.cend(); ++entry)
        m_files.insert(entry.key().mid(prefix.size()), entry.value());
    Q_EMIT arrived();
}

}  // namespace tessaly

#include "moc_party_photo_index.cpp"
