/*
 * Tests the asynchronous helpers and the fake clock. runOffThread must run on the work pool and
 * leave Qt's global pool idle; releaseToSystem must destroy on the pool; LentPoolPlace must let
 * the pool start more work than it has places; runLongOffThread must run outside both pools at a
 * lower priority; runAction must report a failure's text; FakeClock timers must fire in time
 * order; and Json must keep key order and the difference between integers and reals.
 */
#include "core/app_error.h"
#include "core/async.h"
#include "core/fake_clock.h"
#include "core/json.h"
#include "core/memory_return.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

using namespace tessaly;
using tessaly::testing::awaitTask;
using namespace std::chrono_literals;

namespace {

// Throws only once the fake clock has been advanced by 10 ms, so the test can see that nothing is
// reported before then.
QCoro::Task<> failLater(Clock& clock)
{
    co_await clock.sleep(10ms);
    throw StateError(QStringLiteral("Stok produk tidak mencukupi"));
}

// The calling thread's nice value where threads have one of their own.
int threadNice()
{
#ifdef Q_OS_LINUX
    // On Linux each thread has its own nice value; getpriority given the kernel thread id reads
    // it. Elsewhere 0 is returned, so the priority checks pass trivially.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
#else
    return 0;
#endif
}

}  // namespace

class AsyncAndClockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The work runs on a thread of the work pool; Qt's global pool, which painting waits on, is left alone.
    void runOffThreadReturnsAndRethrows()
    {
        const auto caller = QThread::currentThread();
        QThread* worker = nullptr;
        // Starts at -1, so a value that is never set cannot pass the comparison with 0.
        int globalPoolBusy = -1;
        const int value = awaitTask(runOffThread([&worker, &globalPoolBusy] {
            worker = QThread::currentThread();
            // Read inside the work: had it run on Qt's global pool, the count would include itself
            // and be at least 1.
            globalPoolBusy = QThreadPool::globalInstance()->activeThreadCount();
            return 42;
        }));
        QCOMPARE(value, 42);
        QVERIFY(worker != caller);
        QVERIFY(workPool()->contains(worker));
        QCOMPARE(globalPoolBusy, 0);
        QVERIFY_THROWS_EXCEPTION(StateError,
                                 awaitTask(runOffThread([]() -> int { throw StateError(QStringLiteral("x")); })));
    }

    // What a large load let go is destroyed on the pool, not on the caller's thread.
    void releaseToSystemDestroysTheValueOnThePool()
    {
        // Atomic because the deleter writes it on a pool thread while the test thread reads it.
        std::atomic<QThread*> destroyedOn = nullptr;
        std::shared_ptr<int> value(new int(0), [&destroyedOn](int* number) {
            destroyedOn = QThread::currentThread();
            delete number;
        });
        // The pointer is moved in, so the test keeps no reference and the last one is released on
        // the pool.
        releaseToSystem(std::move(value));
        // Waits for the pool so that the deleter has run before the checks.
        workPool()->waitForDone();
        QVERIFY(destroyedOn.load() != nullptr);
        QVERIFY(destroyedOn.load() != QThread::currentThread());
    }

    // Long work that lends its place out lets the pool start other work even when it holds every place; else the
    // holders here, which end only after the extra work ran, would time out.
    void lentPoolPlacesLetOtherWorkStart()
    {
        QThreadPool* pool = workPool();
        // Lets work from earlier tests finish, so that every place is free for the holders.
        pool->waitForDone();
        const int places = pool->maxThreadCount();
        QSemaphore holding;
        QSemaphore ended;
        std::atomic<int> timedOut = 0;
        for (int i = 0; i < places; ++i) {
            pool->start([&] {
                // Each holder lends its place for the whole of its run, while it waits up to 60 s
                // for ended.
                const LentPoolPlace lent;
                holding.release();
                if (!ended.tryAcquire(1, 60000))
                    ++timedOut;
            });
        }
        // All holders are running before the releasing task is started.
        QVERIFY(holding.tryAcquire(places, 60000));
        // This task can start only because the places were lent; it releases one permit per
        // holder.
        pool->start([&] { ended.release(places); });
        pool->waitForDone();
        QCOMPARE(timedOut.load(), 0);
        QCOMPARE(pool->activeThreadCount(), 0);
    }

    // Long work runs beside the pools of shorter work, Qt's and ours, at a priority below the caller's.
    void longWorkRunsBesideThePoolsAndGivesWay()
    {
        const int callerNice = threadNice();
        const auto [inAPool, workNice] = awaitTask(runLongOffThread([] {
            const QThread* thread = QThread::currentThread();
            return std::pair{QThreadPool::globalInstance()->contains(thread) || workPool()->contains(thread),
                             threadNice()};
        }));
        QVERIFY(!inAPool);
#ifdef Q_OS_LINUX
        // The lowered priority is checked only on Linux; the caller check below shows that the
        // change stayed on the work thread.
        QVERIFY(workNice >= 10);
#endif
        QCOMPARE(threadNice(), callerNice);
        QVERIFY_THROWS_EXCEPTION(StateError,
                                 awaitTask(runLongOffThread([] { throw StateError(QStringLiteral("x")); })));
    }

    void runActionReportsTheFailure()
    {
        FakeClock clock;
        QString reported;
        runAction(QStringLiteral("record sale"), failLater(clock),
                  [&reported](const QString& text) { reported = text; });
        // Nothing is reported until the clock reaches the throw.
        QVERIFY(reported.isEmpty());
        clock.advance(10ms);
        // The reported text has "Bad state: " in front of the StateError message.
        QCOMPARE(reported, "Bad state: Stok produk tidak mencukupi");
    }

    void fakeClockFiresInOrder()
    {
        FakeClock clock;
        QStringList fired;
        const auto start = clock.now();
        auto late = clock.startTimer(300ms, [&] { fired << QStringLiteral("late"); });
        auto repeating = clock.startTimer(
            100ms, [&] { fired << QStringLiteral("tick"); }, true);
        auto cancelled = clock.startTimer(50ms, [&] { fired << QStringLiteral("cancelled"); });
        cancelled->cancel();
        // At 250 ms the repeating timer has fired at 100 and 200; the cancelled 50 ms timer never
        // fires.
        clock.advance(250ms);
        QCOMPARE(fired, QStringList({"tick", "tick"}));
        QCOMPARE(clock.now() - start, 250ms);
        clock.advance(60ms);
        // At 310 ms both the one-shot and the third tick are due at 300 ms; they fire in the order
        // they were started, late then tick.
        QCOMPARE(fired, QStringList({"tick", "tick", "late", "tick"}));
        repeating.reset();
        clock.advance(1s);
        QCOMPARE(fired.size(), 4);
        // Zero pending timers shows that fired one-shots and cancelled timers are dropped once the
        // repeating handle is reset.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void jsonKeepsOrderAndReals()
    {
        Json body;
        body["zeta"] = 2.0;
        body["alpha"] = 10;
        body["name"] = toStdString(QStringLiteral("Kopi Susu ☕"));
        // Keys stay in insertion order, 2.0 stays written as a real, and non-ASCII text is written
        // as is.
        QCOMPARE(toJsonText(body), QStringLiteral(R"({"zeta":2.0,"alpha":10,"name":"Kopi Susu ☕"})"));
        const Json back = parseJson(toJsonBytes(body));
        QVERIFY(back["zeta"].is_number_float());
        QVERIFY(back["alpha"].is_number_integer());
        QCOMPARE(back.begin().key(), "zeta");
        // Both a truncated text and invalid UTF-8 must raise FormatError.
        QVERIFY_THROWS_EXCEPTION(FormatError, parseJson(QByteArray("{\"a\":")));
        QVERIFY_THROWS_EXCEPTION(FormatError, parseJson(QByteArray("\"\xff\"")));
    }
};

TESSALY_TEST(AsyncAndClockTest)
#include "async_and_clock_test.moc"
