#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tessaly::testing {

// Writes the bytes to path (its folders made as needed) and returns the path; a test cannot go on without it.
inline QString writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("could not write %s", qPrintable(path));
    return path;
}

// A path below a plain file in the folder: no permission, not even root's, lets anyone write there.
inline QString unwritablePath(const QString& folder, const QString& name)
{
    return writeFileBytes(folder + QStringLiteral("/bukan-folder"), {}) + QLatin1Char('/') + name;
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace tessaly::testing
