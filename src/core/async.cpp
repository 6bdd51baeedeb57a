#include "core/async.h"

#include "core/app_error.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace tessaly {

namespace {

QCoro::Task<> guardAction(QString context, QCoro::Task<> task, ErrorReporter report)
{
    QString failure;
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (failure.isEmpty())
        co_return;
    qWarning().noquote() << "Failed to" << context << ":" << failure;
    if (report)
        report(failure);
}

}  // namespace

void runAction(const QString& context, QCoro::Task<> task, ErrorReporter report)
{
    // The guard catches everything, so letting its task run on unawaited loses nothing.
    guardAction(context, std::move(task), std::move(report));
}

namespace {

// A pool whose threads end before the application does: work that drew text (a PDF, say) leaves font caches with
// its thread, and those can only be freed while the application's fonts exist.
struct PoolEndingFirst {
    QThreadPool pool;

    explicit PoolEndingFirst(void (*waitForIt)()) { qAddPostRoutine(waitForIt); }
};

}  // namespace

QThreadPool* workPool()
{
    static PoolEndingFirst work([] { workPool()->waitForDone(); });
    return &work.pool;
}

namespace detail {

QCoro::Task<> runErasedOn(QThreadPool* pool, std::function<void()> work)
{
    auto failure = std::make_shared<std::exception_ptr>();
    auto guarded = [failure, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QFuture<void> future = QtConcurrent::run(pool ? pool : workPool(), std::move(guarded));
    co_await future;
    if (*failure)
        std::rethrow_exception(*failure);
}

QThreadPool* backgroundPool()
{
    static PoolEndingFirst background([] { backgroundPool()->waitForDone(); });
    return &background.pool;
}

void releaseOn(std::shared_ptr<void> object)
{
    static_cast<void>(QtConcurrent::run(workPool(), [object = std::move(object)]() mutable { object.reset(); }));
}

}  // namespace detail

LentPoolPlace::LentPoolPlace()
{
    workPool()->releaseThread();
}

LentPoolPlace::~LentPoolPlace()
{
    workPool()->reserveThread();
}

QCoro::Task<> inParallelSlices(qsizetype count, std::function<void(qsizetype, qsizetype)> work)
{
    const qsizetype slices = std::clamp<qsizetype>(QThread::idealThreadCount(), 1, 16);
    const qsizetype size = std::max<qsizetype>(1, (count + slices - 1) / slices);
    std::vector<QCoro::Task<>> running;
    for (qsizetype begin = 0; begin < count; begin += size) {
        const qsizetype end = std::min(count, begin + size);
        running.push_back(runOffThread([work, begin, end] { work(begin, end); }));
    }
    // Every slice works on the caller's data: wait for all of them before passing a failure on.
    std::exception_ptr failure;
    for (QCoro::Task<>& slice : running) {
        try {
            co_await std::move(slice);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace tessaly
