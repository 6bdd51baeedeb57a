// A change-feed line of 32 MiB, followed by one change event, from the fake central server on a thread of its own
// over TLS on loopback: the realtime client drops the line as it streams in and handles the event after it. The
// window's thread must never stall over 100 ms meanwhile (ui_late_ms; ui_busy_ms is the part its own work made).

#include "core/fake_clock.h"
#include "data/sync/cloud_session.h"
#include "data/sync/realtime_sync_client.h"
#include "fake_server_thread.h"
#include "ui_thread_watch.h"

#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype kLineBytes = 32 * 1024 * 1024;

QCoro::Task<QString> givenAddress(QString address)
{
    co_return address;
}

void oversizeLine(benchmark::State& state)
{
    const QByteArray stream = "event: change" + QByteArray(kLineBytes, ' ') + "\nevent: change\n";
    const bench::FakeServerThread host([&stream](FakeCentralServer& server) {
        server.script("GET", QStringLiteral("/api/v1/realtime/events"),
                      FakeAnswer::reply(200, stream, "text/event-stream"));
    });
    const QString address = host.server().baseUrl().toString();
    FakeClock clock;
    CloudSession session(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"), clock.now() + 1h,
                         clock.now() + 48h);
    qint64 lateMs = 0;
    double busyMs = 0;
    int changes = 0;
    for (auto _ : state) {
        QEventLoop streamEnded;
        RealtimeSyncClient client([address] { return givenAddress(address); }, QStringLiteral("DEV-1"), session,
                                  [&changes] { ++changes; },
                                  [&streamEnded](bool connected) {
                                      if (!connected)
                                          streamEnded.quit();
                                  },
                                  clock);
        bench::UiThreadWatch watch;
        client.start();
        streamEnded.exec();
        watch.stop();
        lateMs = std::max(lateMs, watch.lateMs());
        busyMs = std::max(busyMs, watch.busyMs());
        client.stop();
    }
    state.counters["ui_late_ms"] = double(lateMs);
    state.counters["ui_busy_ms"] = busyMs;
    state.counters["changes_per_stream"] = double(changes) / double(state.iterations());
}

}  // namespace

BENCHMARK(oversizeLine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
