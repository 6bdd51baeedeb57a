#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// What the application needs of the operating system besides the plug-ins: its folders, starting processes,
// the host name, the program's version and the clipboard.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // The program's application-support folder (default data folder; pictures live here).
    virtual QString applicationSupportDir() const = 0;
    virtual QString documentsDir() const = 0;
    virtual QString temporaryDir() const = 0;
    virtual QString executablePath() const = 0;
    virtual QString currentDir() const = 0;

    // Starts a program detached from this one; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

    virtual QString hostName() const = 0;
    // The program's version ("1.4.2") and its build number ("57"; empty when the program carries none).
    virtual QString programVersion() const = 0;
    virtual QString programBuildNumber() const = 0;
    virtual qint64 processId() const = 0;
    // The variable's value; empty when it is not set.
    virtual QString environmentVariable(const QString& name) const = 0;
    // Ends this program's event loop with the exit code.
    virtual void exitApplication(int code) = 0;

    // Puts the text on the system clipboard.
    virtual void copyText(const QString& text) = 0;

    // Shows the file in the system's file manager: selected in Explorer on Windows, its folder opened elsewhere.
    virtual void showFileInFolder(const QString& path) = 0;
};

}  // namespace tessaly
