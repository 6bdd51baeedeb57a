#pragma once

#include "core/clock.h"

#include <map>
#include <memory>
#include <optional>

namespace tessaly {

// A clock for tests: time stands still until advance() moves it, firing the due timers in order.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Timestamp start = Timestamp(std::chrono::seconds(1'700'000'000)));
    ~FakeClock() override;

    Timestamp now() const override { return m_now; }
    std::unique_ptr<ClockTimer> startTimer(std::chrono::milliseconds interval, std::function<void()> fire,
                                           bool repeating = false) override;

    // Moves time forward by the interval, firing every timer that falls due on the way at its due time.
    void advance(std::chrono::milliseconds interval);
    void setNow(Timestamp instant) { m_now = instant; }
    // The number of timers waiting to fire.
    int pendingTimers() const;
    // How long until the next timer fires; nothing when none waits.
    std::optional<std::chrono::milliseconds> nextTimerIn() const;

    struct Entry;

private:
    Timestamp m_now;
    quint64 m_nextSequence = 0;
    // Ordered by due time, then by start order.
    std::map<std::pair<Timestamp, quint64>, std::shared_ptr<Entry>> m_queue;

    friend class FakeClockTimer;
    void schedule(const std::shared_ptr<Entry>& entry, Timestamp due);
};

}  // namespace tessaly
