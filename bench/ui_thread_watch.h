#pragma once

// How the window's thread keeps up while something runs: a 5 ms precise timer on that thread notes how late each
// tick comes (late_ms) and how much CPU time the thread spent between two ticks (busy_ms: the part of a late tick
// the window's own work makes; a loaded machine adds waits for a core to the first).

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include <time.h>

namespace tessaly::bench {

class UiThreadWatch {
public:
    UiThreadWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_lateMs = std::max(m_lateMs, m_since.elapsed() - m_expected);
            m_expected = m_since.elapsed() + kIntervalMs;
            const double cpu = threadCpuMs();
            m_busyMs = std::max(m_busyMs, cpu - m_cpuAtTick);
            m_cpuAtTick = cpu;
        });
        m_since.start();
        m_cpuAtTick = threadCpuMs();
        m_timer.start(kIntervalMs);
    }

    void stop() { m_timer.stop(); }
    qint64 lateMs() const { return m_lateMs; }
    double busyMs() const { return m_busyMs; }

private:
    static constexpr qint64 kIntervalMs = 5;
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_expected = kIntervalMs;
    qint64 m_lateMs = 0;
    double m_cpuAtTick = 0;
    double m_busyMs = 0;

    static double threadCpuMs()
    {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) * 1000.0 + double(time.tv_nsec) / 1e6;
    }
};

}  // namespace tessaly::bench
