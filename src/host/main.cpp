/*
 * Starts the desktop program. It prepares the process through the host platform, builds the
 * application, window and plug-ins, hands the window to the POS application, and runs the event
 * loop. The inner scope destroys the QApplication, window and plug-ins before finishProcess runs.
 */
#include "core/app_error.h"
#include "core/clock.h"
#include "host/host_platform.h"
#include "host/host_plugins.h"
#include "host/host_window.h"
#include "startup/application_entry.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>

namespace {

void loadRobotoFonts()
{
    // Fonts come from this fixed system folder; when the folder is missing or holds no .ttf files,
    // the style's default font stays.
    const QDir fonts(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"));
    const QStringList files = fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files);
    for (const QString& file : files)
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    if (!files.isEmpty())
        QApplication::setFont(QFont(QStringLiteral("Roboto")));
}

// The one place where the application takes over the window, with the plug-ins and the program's arguments
// after its name.
void startApplication(tessaly::HostWindow& window, const tessaly::PlatformPlugins& plugins,
                      const QStringList& arguments)
{
    Q_UNUSED(arguments);
    try {
        tessaly::startPosApplication(window, plugins, tessaly::SystemClock::instance());
    } catch (const tessaly::AppError& error) {
        // A build with a server address the program must not use: no window, a failed exit.
        qCritical().noquote() << error.toString();
        // main still calls show() afterwards, so the window is kept off screen instead of hidden,
        // and the queued exit takes effect once exec starts.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::unique_ptr<tessaly::HostPlatform> host = tessaly::makeHostPlatform();
    host->prepareProcess();
    int exitCode = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("tessaly_pos"));
        QApplication::setApplicationDisplayName(QStringLiteral("Tessaly POS"));
        QApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
        QApplication::setStyle(QStringLiteral("Fusion"));
        loadRobotoFonts();

        // plugins is declared after window, so it is destroyed first, while the window its dialogs
        // refer to still exists.
        tessaly::HostWindow window(*host);
        window.open(QStringLiteral("Tessaly POS"), QPoint(10, 10), QSize(1280, 720));
        tessaly::HostPlugins plugins(&window, tessaly::SystemClock::instance());
        startApplication(window, plugins.plugins(), QCoreApplication::arguments().mid(1));
        window.show();
        // exec returns 1 when startApplication queued its failed exit.
        exitCode = application.exec();
    }
    host->finishProcess();
    return exitCode;
}
