// Downloading a program update of the largest size allowed, 350 MiB, from the release host (the fake server in a
// thread of its own, generating the package as it sends it): streamed into the staging folder, hashed twice from
// the file and handed to a stand-in updater, with the progress dialog over a window.
//   peak_memory_growth_mb: how far the program's own memory (RssAnon) rose above where it stood before.
//   timer_late_ms: the largest delay of a 5 ms timer on the window's thread meanwhile.
//   progress_text_changes_per_s: how often the progress line changed, per second of download.

#include "core/clock.h"
#include "data/update/windows_update_service.h"
#include "fake_server_thread.h"
#include "pages/settings/program_update_dialogs.h"
#include "process_memory.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/fake_platform.h"
#include "support/file_bytes.h"
#include "support/loopback_release_host.h"
#include "ui_thread_watch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr qint64 kPackageBytes = 350LL * 1'048'576;
const QString kPackagePath = QStringLiteral("/downloads/tessaly-pos-windows-9.0.0+900.zip");

QString generatedPackageHash()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 offset = 0; offset < kPackageBytes; offset += 1'048'576)
        hash.addData(FakeAnswer::generatedBody(offset, std::min<qint64>(1'048'576, kPackageBytes - offset)));
    return QString::fromLatin1(hash.result().toHex());
}

void largestPackage(benchmark::State& state)
{
    const bench::FakeServerThread host([](FakeCentralServer& server) {
        server.script("GET", kPackagePath, FakeAnswer::generated(kPackageBytes, "application/zip"));
    });
    const WindowsRelease release{QStringLiteral("9.0.0"),
                                 900,
                                 QUrl(QStringLiteral("https://127.0.0.1") + kPackagePath),
                                 generatedPackageHash(),
                                 {}};
    QWidget window;
    window.resize(1366, 768);
    window.show();

    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir root;
        FakePlatformServices platform;
        platform.executable = writeFileBytes(root.filePath(QStringLiteral("app/tessaly_pos.exe")), "MZ");
        platform.temporary = root.filePath(QStringLiteral("tmp"));
        QDir().mkpath(platform.temporary);
        platform.whenStarted = [](const QStringList& started) {
            const QString script = started.at(started.indexOf(QStringLiteral("-File")) + 1);
            writeFileBytes(QFileInfo(script).absolutePath() + QStringLiteral("/update.log"), "Pemasang siap.\r\n");
        };
        WindowsUpdateService service(platform, SystemClock::instance(), loopbackReleaseSource(host.server()));
        ProgramUpdateProgressShown progress(&window);
        auto* text = window.findChild<QLabel*>(QStringLiteral("programUpdateProgressText"));
        QString shown = text->text();
        int changes = 0;
        const double before = bench::processMemoryMb("RssAnon");
        state.ResumeTiming();

        bench::PeakOwnMemory peak;
        bench::UiThreadWatch watch;
        QElapsedTimer elapsed;
        elapsed.start();
        awaitTask(service.stageAndStart(release, [&](qint64 received, std::optional<qint64> total) {
            progress.showDownload(received, total);
            if (text->text() != shown) {
                shown = text->text();
                ++changes;
            }
        }));
        watch.stop();
        state.counters["seconds"] = double(elapsed.elapsed()) / 1000.0;
        state.counters["peak_memory_growth_mb"] = peak.peakMb() - before;
        state.counters["timer_late_ms"] = double(watch.lateMs());
        state.counters["progress_text_changes_per_s"] =
            changes * 1000.0 / double(std::max<qint64>(1, elapsed.elapsed()));
    }
}

}  // namespace

BENCHMARK(largestPackage)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
