#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Benchmarks await database and network tasks, which need an application object and its event loop.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
