#include "platform/qt_platform_services.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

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

QString QtPlatformServices::programVersion() const
{
    return QCoreApplication::applicationVersion();
}

void QtPlatformServices::copyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace tessaly
