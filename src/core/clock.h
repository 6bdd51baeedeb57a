#pragma once

#include "core/timestamp.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace tessaly {

// A timer started through a Clock. It fires until cancelled or destroyed; destroying the handle cancels it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Time as the application sees it. Every time-out, back-off, refresh and periodic timer goes through a Clock,
// so tests can move time forward with FakeClock instead of waiting.
class Clock {
public:
    virtual ~Clock() = default;

    virtual Timestamp now() const = 0;

    // Calls fire after the interval on the calling thread's event loop; every interval when repeating.
    virtual std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds interval, std::function<void()> fire,
                                                   bool repeating = false) = 0;

    // Completes after the interval. Destroying the awaiting task cancels the wait.
    QCoro::Task<> sleep(std::chrono::milliseconds interval);
};

// The real clock: the system time and QTimer.
class SystemClock final : public Clock {
public:
    Timestamp now() const override;
    std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds interval, std::function<void()> fire,
                                           bool repeating = false) override;

    // The clock that production code is handed.
    static SystemClock& instance();
};

}  // namespace tessaly
