#include "core/clock.h"

#include <QTimer>

#include <coroutine>

namespace tessaly {

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds interval, std::function<void()> fire, bool repeating)
    {
        m_timer.setSingleShot(!repeating);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fire));
        m_timer.start(interval);
    }
    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Holds plain pointers only: g++ 12 may destroy the temporary awaiter of a co_await twice, so the timer lives
// in the coroutine's frame instead.
struct SleepAwaiter {
    Clock* clock;
    std::chrono::milliseconds interval;
    std::unique_ptr<ClockTimer>* timer;

    bool await_ready() const { return interval.count() <= 0; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        *timer = clock->startTimer(interval, [waiting] { waiting.resume(); });
    }
    void await_resume() {}
};

}  // namespace

QCoro::Task<> Clock::sleep(std::chrono::milliseconds interval)
{
    // Destroying the task while it waits destroys the timer with the frame, which cancels it.
    std::unique_ptr<ClockTimer> timer;
    co_await SleepAwaiter{this, interval, &timer};
}

Timestamp SystemClock::now() const
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::unique_ptr<ClockTimer> SystemClock::startTimer(std::chrono::milliseconds interval, std::function<void()> fire,
                                                    bool repeating)
{
    return std::make_unique<QtClockTimer>(interval, std::move(fire), repeating);
}

SystemClock& SystemClock::instance()
{
    static SystemClock clock;
    return clock;
}

}  // namespace tessaly
