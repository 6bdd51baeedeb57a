#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMainWindow>

namespace {

void loadRobotoFonts()
{
    const QDir fonts(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"));
    const QStringList files = fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files);
    for (const QString& file : files)
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    if (!files.isEmpty())
        QApplication::setFont(QFont(QStringLiteral("Roboto")));
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaly_pos"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessaly POS"));
    QApplication::setApplicationVersion(QStringLiteral(TESSALY_VERSION));
    QApplication::setStyle(QStringLiteral("Fusion"));
    loadRobotoFonts();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tessaly POS"));
    window.resize(1280, 800);
    window.show();
    return application.exec();
}
