#pragma once

// The benchmark process's memory, read from /proc/self/status.

#include <QByteArray>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace tessaly::bench {

// A field of /proc/self/status in MB: "VmRSS" (all resident), "RssAnon" (the program's own), "RssFile" (mapped
// files), "VmHWM" (peak resident).
inline double processMemoryMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// What the program's allocations hold now in MB: the heap's blocks in use, without what the allocator keeps free.
// It walks every free block: read it between runs, never while one is timed.
inline double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The peak of the program's own memory (RssAnon) while it lives, sampled every 2 ms on a thread of its own.
class PeakOwnMemory {
public:
    PeakOwnMemory()
        : m_sampler([this] {
              while (!m_stop.load()) {
                  sample();
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~PeakOwnMemory()
    {
        m_stop = true;
        m_sampler.join();
    }
    double peakMb()
    {
        sample();
        return m_peak.load();
    }

private:
    void sample()
    {
        const double now = processMemoryMb("RssAnon");
        double seen = m_peak.load();
        while (now > seen && !m_peak.compare_exchange_weak(seen, now)) {
        }
    }

    std::atomic<bool> m_stop = false;
    std::atomic<double> m_peak = 0;
    std::thread m_sampler;
};

}  // namespace tessaly::bench
