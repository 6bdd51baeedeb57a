/*
 * Implements each platform service with a single Qt call, so results follow Qt's own rules; for
 * example, the folder calls return an empty string when QStandardPaths finds no writable location.
 * Only the version split and the file-manager call on Windows add logic of their own.
 */
#include "platform/qt_platform_services.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

namespace tessaly {

QString QtPlatformServices::applicationSupportDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString QtPlatformServices::documentsDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString QtPlatformServices::temporaryDir() const
{
    return QDir::tempPath();
}

QString QtPlatformServices::executablePath() const
{
    return QCoreApplication::applicationFilePath();
}

QString QtPlatformServices::currentDir() const
{
    return QDir::currentPath();
}

bool QtPlatformServices::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString QtPlatformServices::hostName() const
{
    return QSysInfo::machineHostName();
}

// The host gives the application its version as "<version>+<build>" when the build carries a number.
QString QtPlatformServices::programVersion() const
{
    // Takes everything before the first '+': "1.4.2+57" gives "1.4.2", and a version without '+'
    // comes back whole.
    return QCoreApplication::applicationVersion().section(QLatin1Char('+'), 0, 0);
}

QString QtPlatformServices::programBuildNumber() const
{
    // Takes the sections from index 1 to the end: "1.4.2+57" gives "57", and a version without '+'
    // gives an empty string, as the interface promises.
    return QCoreApplication::applicationVersion().section(QLatin1Char('+'), 1);
}

qint64 QtPlatformServices::processId() const
{
    return QCoreApplication::applicationPid();
}

QString QtPlatformServices::environmentVariable(const QString& name) const
{
    // The name is converted to the local 8-bit encoding for the lookup; an unset variable gives an
    // empty string.
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

void QtPlatformServices::exitApplication(int code)
{
    // The exit takes effect when control returns to the event loop, not at this call.
    QCoreApplication::exit(code);
}

void QtPlatformServices::copyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtPlatformServices::showFileInFolder(const QString& path)
{
#ifdef Q_OS_WIN
    // Two arguments of their own, never one command line through a shell.
    QProcess::startDetached(QStringLiteral("explorer.exe"),
                            {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
#else
    // Elsewhere the file's containing folder, resolved to an absolute path, is opened through the
    // desktop's URL handler.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
#endif
}

}  // namespace tessaly
