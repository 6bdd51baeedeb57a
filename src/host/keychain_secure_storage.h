#pragma once

#include "platform/secure_storage.h"

#include <chrono>

namespace QKeychain {
class Job;
}

namespace tessaly {

class Clock;

// SecureStorage on the platform's keyring through QtKeychain. A call fails with a StateError at once when no
// keyring can be reached, and after the time-out when the keyring does not answer (a locked keyring may wait
// for a prompt that nobody answers), so the program's start never hangs on it.
class KeychainSecureStorage final : public SecureStorage {
public:
    static constexpr std::chrono::milliseconds timeout{3000};

    KeychainSecureStorage(QString serviceName, Clock& clock);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    // Runs the job to its end or to the time-out; fails unless the keyring answered.
    QCoro::Task<> run(QKeychain::Job& job);

    QString m_serviceName;
    Clock& m_clock;
};

}  // namespace tessaly
