/*
 * Lets synchronous test code wait for a QCoro task. awaitTask hands the task to a helper coroutine
 * that awaits it, records its value or exception, sets a done flag and quits a local QEventLoop.
 * awaitTask runs that loop only if the task has not already ended, then rethrows the recorded
 * exception or returns the value.
 */
#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace tessaly::testing {

namespace awaiting {

// The value goes into an optional because T need not be default-constructible.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& failure, bool& done,
                     QEventLoop& loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    // done tells awaitTask that the task has ended, so it skips exec when the task finished before
    // the loop was entered.
    done = true;
    loop.quit();
}

inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::exception_ptr& failure, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
    loop.quit();
}

}  // namespace awaiting

// Runs the event loop until the task ends and returns its result or rethrows its exception. (QCoro::waitFor
// never returns when the task throws.)
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        awaiting::settleVoid(std::move(task), failure, done, loop);
        // A task that finished synchronously has already set done; entering the loop then would
        // wait for a quit that has already happened.
        if (!done)
            loop.exec();
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        awaiting::settle(std::move(task), result, failure, done, loop);
        if (!done)
            loop.exec();
        if (failure)
            std::rethrow_exception(failure);
        // Reached only without a failure, when settle has filled the optional.
        return std::move(*result);
    }
}

}  // namespace tessaly::testing
