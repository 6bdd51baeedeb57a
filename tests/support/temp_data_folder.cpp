/*
 * Gives one test a data folder of its own. The constructor saves TESSALY_POS_DATA_DIR and APPDATA,
 * points the first at a new temporary folder with support, documents and temp made in it, and aims
 * the fake platform's folders there. The destructor puts both variables back as they were, whether
 * set or unset.
 */
#include "support/temp_data_folder.h"

#include <QDir>

namespace tessaly::testing {

namespace {

// Returns no value for an unset variable, so restoreVariable can tell unset from set-but-empty and
// unset it again.
std::optional<QByteArray> takeVariable(const char* name)
{
    std::optional<QByteArray> saved;
    if (qEnvironmentVariableIsSet(name))
        saved = qgetenv(name);
    return saved;
}

void restoreVariable(const char* name, const std::optional<QByteArray>& saved)
{
    if (saved)
        qputenv(name, *saved);
    else
        qunsetenv(name);
}

}  // namespace

TempDataFolder::TempDataFolder()
    : m_savedDataDir(takeVariable("TESSALY_POS_DATA_DIR")), m_savedAppData(takeVariable("APPDATA"))
{
    Q_ASSERT(m_dir.isValid());
    const QDir root(m_dir.path());
    for (const char* folder : {"support", "documents", "temp"})
        root.mkpath(QLatin1String(folder));
    qputenv("TESSALY_POS_DATA_DIR", m_dir.path().toLocal8Bit());
    qunsetenv("APPDATA");

    FakePlatformServices& services = m_platform.services;
    services.supportDir = root.filePath(QStringLiteral("support"));
    services.documents = root.filePath(QStringLiteral("documents"));
    services.temporary = root.filePath(QStringLiteral("temp"));
    services.current = m_dir.path();
    // The executable path names a file inside the folder; nothing here creates it.
    services.executable = root.filePath(QStringLiteral("tessaly_pos"));
}

TempDataFolder::~TempDataFolder()
{
    restoreVariable("TESSALY_POS_DATA_DIR", m_savedDataDir);
    restoreVariable("APPDATA", m_savedAppData);
}

QString TempDataFolder::databasePath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("databases/tessaly_pos.db"));
}

}  // namespace tessaly::testing
