/*
 * Prepares an update on disk: a private staging folder, a writability probe, private files written
 * piece by piece, and a hash of the finished package. It also copies the updater script from the
 * program's resources and builds the path of the system PowerShell. File-system failures become
 * StateErrors carrying the system's error text.
 */
#include "data/update/update_staging.h"

#include "core/app_error.h"
#include "core/async.h"
#include "platform/platform_services.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

namespace tessaly {

namespace {

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

[[noreturn]] void failWithFileError(const QFile& file)
{
    throw StateError(file.errorString());
}

}  // namespace

StagingFolder createStagingFolder(const QString& temporaryDir)
{
    // QTemporaryDir makes a folder of a new name for this user alone (mode 0700 where modes exist).
    QTemporaryDir folder(temporaryDir + QStringLiteral("/tessaly-pos-update-XXXXXX"));
    if (!folder.isValid())
        throw StateError(folder.errorString());
    // The folder stays on disk after this object goes out of scope.
    folder.setAutoRemove(false);
    // Sets read, write and enter for the owner only, with nothing for group or others.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return StagingFolder(folder.path());
}

void probeWritableFolder(const QString& folder, qint64 processId)
{
    QFile probe(folder + QStringLiteral("/.tessaly-pos-update-probe-") + QString::number(processId));
    // Short-circuit order: a failed open skips the write, and writing fewer than 2 bytes or a
    // failed flush counts as failure.
    const bool written =
        probe.open(QIODevice::WriteOnly | QIODevice::Truncate) && probe.write("ok") == 2 && probe.flush();
    // Read before close, so the text describes whichever of open, write or flush failed.
    const QString error = probe.errorString();
    probe.close();
    if (!written) {
        probe.remove();
        throw StateError(error);
    }
    probe.remove();
}

PrivateFile::PrivateFile(const QString& path) : m_file(path)
{
    // NewOnly fails when the path already exists, so an existing file is never opened and
    // overwritten.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile))
        failWithFileError(m_file);
}

void PrivateFile::write(const QByteArray& bytes)
{
    // A short write counts as a failure, not as partial progress.
    if (m_file.write(bytes) != bytes.size())
        failWithFileError(m_file);
}

void PrivateFile::close()
{
    // Flushed first, so a buffered write that fails surfaces here as an error.
    if (!m_file.flush())
        failWithFileError(m_file);
    m_file.close();
}

QCoro::Task<QString> sha256OfFile(QString path)
{
    auto hashing = runOffThread([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            failWithFileError(file);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // addData reads through the device in pieces, so a large package is never held in memory
        // whole.
        if (!hash.addData(&file))
            failWithFileError(file);
        return QString::fromLatin1(hash.result().toHex());
    });
    co_return co_await std::move(hashing);
}

void writeUpdaterScript(const QString& path)
{
    QFile asset(QStringLiteral(":/assets/windows_updater.ps1"));
    if (!asset.open(QIODevice::ReadOnly))
        failWithFileError(asset);
    PrivateFile script(path);
    script.write(asset.readAll());
    script.close();
}

QString systemPowerShellPath(const PlatformServices& platform)
{
    QString systemRoot = platform.environmentVariable(QStringLiteral("SystemRoot")).trimmed();
    // A missing or blank SystemRoot falls back to C:\Windows.
    if (systemRoot.isEmpty())
        systemRoot = QStringLiteral("C:\\Windows");
    return systemRoot + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

}  // namespace tessaly
