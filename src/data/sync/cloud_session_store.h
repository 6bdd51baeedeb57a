#pragma once

#include <qcoro/qcorotask.h>

namespace tessaly {

class SecureStorage;

// Sessions live in memory only. Earlier versions kept one in the secure storage; clear() removes that entry
// (not when TESSALY_POS_DATA_DIR names a data folder of its own, which must not touch the user's keyring).
class CloudSessionStore {
public:
    static constexpr auto kLegacyKey = "tessaly_pos_cloud_session_v1";

    explicit CloudSessionStore(SecureStorage* storage);

    // Never fails.
    QCoro::Task<> clear();

private:
    SecureStorage* m_storage;
};

}  // namespace tessaly
