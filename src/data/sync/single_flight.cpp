/*
 * Shares one running coroutine among every caller of join. A Slot held by the SingleFlight points
 * at the current Run; join creates a Run and starts drive only when none exists, and each caller
 * then suspends on RunAwaiter until drive marks the run done and resumes the waiters. drive holds
 * the slot only weakly, so destroying the SingleFlight leaves the run going, and its waiters still
 * get its outcome.
 */
#include "data/sync/single_flight.h"

#include <QList>

#include <coroutine>
#include <exception>
#include <utility>

namespace tessaly {

struct SingleFlight::Run {
    bool done = false;
    std::exception_ptr failure;
    QList<std::coroutine_handle<>> waiters;
};

struct SingleFlight::Slot {
    std::shared_ptr<Run> running;
};

namespace {

// Ready at once when the run has already finished, so joining a run that completed without
// suspending never waits.
struct RunAwaiter {
    bool& done;
    QList<std::coroutine_handle<>>& waiters;

    bool await_ready() const { return done; }
    void await_suspend(std::coroutine_handle<> waiting) { waiters.append(waiting); }
    void await_resume() const {}
};

}  // namespace

SingleFlight::SingleFlight() : m_slot(std::make_shared<Slot>()) {}

SingleFlight::~SingleFlight() = default;

bool SingleFlight::running() const
{
    return m_slot->running != nullptr;
}

QCoro::Task<> SingleFlight::join(std::function<QCoro::Task<>()> start)
{
    std::shared_ptr<Run> run = m_slot->running;
    if (!run) {
        run = std::make_shared<Run>();
        m_slot->running = run;
        // start() is called only by the caller that creates the run; functions passed by later
        // callers are never invoked.
        drive(m_slot, run, start());
    }
    // From here on only the run is touched: the owner may be gone when it completes.
    co_await RunAwaiter{run->done, run->waiters};
    if (run->failure)
        std::rethrow_exception(run->failure);
}

QCoro::Task<> SingleFlight::drive(std::weak_ptr<Slot> slot, std::shared_ptr<Run> run, QCoro::Task<> operation)
{
    try {
        co_await std::move(operation);
    } catch (...) {
        run->failure = std::current_exception();
    }
    // done is set before the slot is cleared and the waiters resumed, and the slot is cleared only
    // while it still holds this run.
    run->done = true;
    if (const auto owner = slot.lock(); owner && owner->running == run)
        owner->running.reset();
    // The list is taken out before resuming, so a resumed waiter that joins again finds the slot
    // empty and starts a fresh run.
    const QList<std::coroutine_handle<>> waiters = std::exchange(run->waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

}  // namespace tessaly
