#pragma once

#include <QFile>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class PlatformServices;

// A new folder for one update below the temporary folder, "tessaly-pos-update-" and a random suffix, that only
// this user can read and write. It stays after the hand-over: the updater script works from it.
class StagingFolder {
public:
    explicit StagingFolder(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    QString packagePath() const { return m_path + QStringLiteral("/release.zip"); }
    QString scriptPath() const { return m_path + QStringLiteral("/apply-update.ps1"); }
    QString logPath() const { return m_path + QStringLiteral("/update.log"); }

private:
    QString m_path;
};

StagingFolder createStagingFolder(const QString& temporaryDir);

// Writes "ok" into ".tessaly-pos-update-probe-<process id>" in the folder and deletes it again; fails with the file
// system's error (a partial file removed).
void probeWritableFolder(const QString& folder, qint64 processId);

// A new file that only this user can read and write, written piece by piece; fails with the file system's error.
// Closed when destroyed.
class PrivateFile {
public:
    explicit PrivateFile(const QString& path);
    void write(const QByteArray& bytes);
    void close();

private:
    QFile m_file;
};

// The SHA-256 of the file in lower-case hexadecimal, read as a stream off the window's thread. The file is opened
// for reading only after any writer has closed it.
QCoro::Task<QString> sha256OfFile(QString path);

// The updater script that ships with the program, written as a private file.
void writeUpdaterScript(const QString& path);

// Windows PowerShell by its full path below the system folder, never looked up on the search path.
QString systemPowerShellPath(const PlatformServices& platform);

}  // namespace tessaly
