/*
 * Declares the Qt-backed PlatformServices, which overrides every virtual of the interface one to
 * one. It fits the services field of PlatformPlugins, so the rest of the application sees only the
 * interface.
 */
#pragma once

#include "platform/platform_services.h"

namespace tessaly {

// PlatformServices on Qt's portable facilities (QStandardPaths, QProcess, QSysInfo, QClipboard).
class QtPlatformServices final : public PlatformServices {
public:
    QString applicationSupportDir() const override;
    QString documentsDir() const override;
    QString temporaryDir() const override;
    QString executablePath() const override;
    QString currentDir() const override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    QString hostName() const override;
    QString programVersion() const override;
    QString programBuildNumber() const override;
    qint64 processId() const override;
    QString environmentVariable(const QString& name) const override;
    void exitApplication(int code) override;
    void copyText(const QString& text) override;
    void showFileInFolder(const QString& path) override;
};

}  // namespace tessaly
