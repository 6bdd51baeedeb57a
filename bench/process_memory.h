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
inline double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The peaks of the program's own memory (RssAnon) and of its heap in use while it lives, sampled every 2 ms on a
// thread of its own.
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
    double peakHeapMb()
    {
        sample();
        return m_peakHeap.load();
    }

private:
    static void raise(std::atomic<double>& peak, double now)
    {
        double seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    void sample()
    {
        raise(m_peak, processMemoryMb("RssAnon"));
        raise(m_peakHeap, heapInUseMb());
    }

    std::atomic<bool> m_stop = false;
    std::atomic<double> m_peak = 0;
    std::atomic<double> m_peakHeap = 0;
    std::thread m_sampler;
};

}  // namespace tessaly::bench
