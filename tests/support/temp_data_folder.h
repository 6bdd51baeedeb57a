#pragma once

#include "support/fake_platform.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <optional>

namespace tessaly::testing {

// A data folder of its own for one test: sets TESSALY_POS_DATA_DIR to a fresh temporary folder, unsets APPDATA,
// and points the fake platform's folders (application support, where pictures live; documents; temporary) into
// it too. The environment is restored when the fixture ends.
class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    QString path() const { return m_dir.path(); }
    QString databasePath() const;
    FakePlatform& platform() { return m_platform; }

private:
    QTemporaryDir m_dir;
    FakePlatform m_platform;
    std::optional<QByteArray> m_savedDataDir;
    std::optional<QByteArray> m_savedAppData;
};

}  // namespace tessaly::testing
