/*
 * Simulates timers for tests: each started timer is a shared Entry, queued under its due time and
 * a start sequence, and the FakeClockTimer handle can only mark it inactive. advance() takes due
 * entries in order, moves the current time to each one's due time, requeues repeating ones and
 * then fires them. Inactive entries stay queued until advance() reaches them; it skips them there,
 * and both counts skip them too.
 */
#include "core/fake_clock.h"

#include <algorithm>

namespace tessaly {

struct FakeClock::Entry {
    std::chrono::milliseconds interval;
    std::function<void()> fire;
    bool repeating = false;
    bool active = true;
};

class FakeClockTimer final : public ClockTimer {
public:
    explicit FakeClockTimer(std::shared_ptr<FakeClock::Entry> entry) : m_entry(std::move(entry)) {}
    ~FakeClockTimer() override { cancel(); }
    void cancel() override { m_entry->active = false; }
    bool isActive() const override { return m_entry->active; }

private:
    std::shared_ptr<FakeClock::Entry> m_entry;
};

FakeClock::FakeClock(Timestamp start) : m_now(start) {}

FakeClock::~FakeClock() = default;

std::unique_ptr<ClockTimer> FakeClock::startTimer(std::chrono::milliseconds interval, std::function<void()> fire,
                                                  bool repeating)
{
    auto entry = std::make_shared<Entry>(Entry{interval, std::move(fire), repeating});
    schedule(entry, m_now + interval);
    return std::make_unique<FakeClockTimer>(entry);
}

void FakeClock::schedule(const std::shared_ptr<Entry>& entry, Timestamp due)
{
    // The sequence breaks ties, so two timers due at one instant fire in the order they were
    // started.
    m_queue.emplace(std::make_pair(due, m_nextSequence++), entry);
}

void FakeClock::advance(std::chrono::milliseconds interval)
{
    const Timestamp target = m_now + interval;
    // The queue is read afresh on each pass, so a timer that a callback starts and that falls due
    // by the target fires in this same call.
    while (!m_queue.empty() && m_queue.begin()->first.first <= target) {
        auto node = m_queue.extract(m_queue.begin());
        const std::shared_ptr<Entry> entry = node.mapped();
        if (!entry->active)
            continue;
        m_now = node.key().first;
        if (entry->repeating)
            schedule(entry, m_now + std::max(entry->interval, std::chrono::milliseconds(1)));
        else
            entry->active = false;
        // A copy: the callback may cancel its own timer and so release the entry.
        const auto fire = entry->fire;
        fire();
    }
    m_now = target;
}

int FakeClock::pendingTimers() const
{
    int count = 0;
    for (const auto& [key, entry] : m_queue)
        count += entry->active ? 1 : 0;
    return count;
}

std::optional<std::chrono::milliseconds> FakeClock::nextTimerIn() const
{
    for (const auto& [key, entry] : m_queue) {
        if (entry->active)
            return std::chrono::duration_cast<std::chrono::milliseconds>(key.first - m_now);
    }
    return std::nullopt;
}

}  // namespace tessaly
