#include "data/sync/cloud_session_store.h"

#include "data/database/data_folder.h"
#include "platform/secure_storage.h"

#include <QString>

namespace tessaly {

CloudSessionStore::CloudSessionStore(SecureStorage* storage) : m_storage(storage) {}

QCoro::Task<> CloudSessionStore::clear()
{
    if (m_storage == nullptr || dataFolderOverridden())
        co_return;
    try {
        auto removing = m_storage->remove(QString::fromLatin1(kLegacyKey));
        co_await std::move(removing);
    } catch (...) {
        // A keyring that cannot be reached holds nothing to remove.
    }
}

}  // namespace tessaly
