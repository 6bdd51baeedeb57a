#include "shared_fixture.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Benchmarks await database and network tasks, which need an application object and its event loop; documents
// need fonts, which need a GUI application (offscreen unless told otherwise); dialogs need widgets.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    tessaly::bench::endSharedFixtures();
    benchmark::Shutdown();
    return 0;
}
