#pragma once

#include "core/thread_priority.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThreadPool;

namespace tessaly {

// Receives the text form of an error that ended an action (see errorText).
using ErrorReporter = std::function<void(const QString& errorText)>;

// Starts the work of a slot, timer or callback: awaits the task, catches every exception, logs it as
// "Failed to <context>: <error>" and hands its text to the reporter. Nothing that fails is dropped silently.
void runAction(const QString& context, QCoro::Task<> task, ErrorReporter report = {});

// The pool the program's own work runs on, one thread per core. Qt's painting hands parts of large fills to its
// global pool and waits for them: kept free of our work, that pool answers at once however long our work runs.
QThreadPool* workPool();

namespace detail {
// Runs work on the pool (the work pool when null) and rethrows the exception it ended with.
QCoro::Task<> runErasedOn(QThreadPool* pool, std::function<void()> work);
// The pool of long work (runLongOffThread). Its threads run nothing else, so they may stay at the lowered priority
// that such work takes; like the work pool's, they end before the application does.
QThreadPool* backgroundPool();
// Drops the last reference to the object on the work pool.
void releaseOn(std::shared_ptr<void> object);
}  // namespace detail

// Runs CPU-bound work off the UI thread and returns its result; the original exception is rethrown.
template <typename Fn>
QCoro::Task<std::invoke_result_t<Fn>> runOffThread(Fn fn, QThreadPool* pool = nullptr)
{
    using Result = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<Result>) {
        auto pending = detail::runErasedOn(pool, std::move(fn));
        co_await std::move(pending);
    } else {
        std::optional<Result> result;
        std::function<void()> work = [&result, &fn] { result.emplace(fn()); };
        auto pending = detail::runErasedOn(pool, std::move(work));
        co_await std::move(pending);
        co_return std::move(*result);
    }
}

// Destroys the value on the work pool: freeing a large list of small objects would pause the caller's thread.
template <typename T>
void releaseOffThread(T value)
{
    detail::releaseOn(std::make_shared<T>(std::move(value)));
}

// Lends the calling thread's place in the work pool out while it lives, so that the pool may start other work
// meanwhile; only on a thread of that pool. For long work there: a list sorted for the window or a read's rows made
// meanwhile would otherwise wait until it ends.
class LentPoolPlace {
public:
    LentPoolPlace();
    ~LentPoolPlace();
    LentPoolPlace(const LentPoolPlace&) = delete;
    LentPoolPlace& operator=(const LentPoolPlace&) = delete;
};

// runOffThread for long work, such as copying or encrypting a whole database: on a pool of its own, which leaves the
// work pool's places to shorter work, at a priority below the window's for the processor and the disk
// (lowerThisThreadsPriority), so that the window's thread gets a core and its pages first.
template <typename Fn>
auto runLongOffThread(Fn fn)
{
    return runOffThread(
        [fn = std::move(fn)]() mutable {
            lowerThisThreadsPriority();
            return fn();
        },
        detail::backgroundPool());
}

// Runs work(begin, end) over [0, count) in slices, one per core, on the work pool and returns when every slice is
// done; the first failure is rethrown then.
QCoro::Task<> inParallelSlices(qsizetype count, std::function<void(qsizetype begin, qsizetype end)> work);

}  // namespace tessaly
