#include "support/test_registry.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QStyleHints>
#include <QTest>

#include <cstdio>
#include <vector>

namespace tessaly::testing {

namespace {

struct Registration {
    const char* name;
    TestFactory factory;
};

std::vector<Registration>& registrations()
{
    static std::vector<Registration> all;
    return all;
}

void loadRobotoFonts()
{
    const QDir fonts(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"));
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

}  // namespace

bool registerTestClass(const char* name, TestFactory factory)
{
    registrations().push_back({name, std::move(factory)});
    return true;
}

}  // namespace tessaly::testing

// Runs every registered class, or only the classes named with -class Name (other arguments go to QtTest).
int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    tessaly::testing::loadRobotoFonts();
    // Tests press at once what a person presses later: no press counts as the second click of a double click
    // (dialogs ignore a backdrop press that comes within the interval of their opening). Tests of that rule set
    // an interval of their own.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);

    QStringList only;
    std::vector<char*> arguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "-class" && i + 1 < argc)
            only << QString::fromLocal8Bit(argv[++i]);
        else
            arguments.push_back(argv[i]);
    }

    int failedClasses = 0;
    int ranClasses = 0;
    for (const auto& registration : tessaly::testing::registrations()) {
        if (!only.isEmpty() && !only.contains(QLatin1String(registration.name)))
            continue;
        const std::unique_ptr<QObject> test = registration.factory();
        ++ranClasses;
        if (QTest::qExec(test.get(), int(arguments.size()), arguments.data()) != 0)
            ++failedClasses;
    }
    std::printf("classes: %d passed, %d failed\n", ranClasses - failedClasses, failedClasses);
    return failedClasses == 0 && ranClasses > 0 ? 0 : 1;
}
