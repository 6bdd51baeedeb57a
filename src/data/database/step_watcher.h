#pragma once

#include <QString>

#include <functional>

namespace tessaly {

// Hears each named step of the operations that change files (restore, resets, backups) as soon as the step is
// done, on the thread that did it. The tests stop an operation after any step to show that no stop leaves a
// half-written database or a stray copy behind.
using StepWatcher = std::function<void(const QString& step)>;

inline void passStep(const StepWatcher& watcher, const QString& step)
{
    if (watcher)
        watcher(step);
}

}  // namespace tessaly
