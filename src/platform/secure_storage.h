#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// Secret key-value storage of the platform (the keyring). Every call fails with a StateError when the storage
// cannot be reached, rather than waiting for it.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

}  // namespace tessaly
