#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tessaly {

// One operation in flight at a time, shared by everyone who asks while it runs: the first caller starts it,
// later callers wait for the same run, and all of them complete with its outcome (or its exception).
class SingleFlight {
public:
    SingleFlight();
    ~SingleFlight();
    SingleFlight(const SingleFlight&) = delete;
    SingleFlight& operator=(const SingleFlight&) = delete;

    bool running() const;

    // Waits for the running operation, or starts the one that start() returns when none runs.
    QCoro::Task<> join(std::function<QCoro::Task<>()> start);

private:
    struct Run;
    struct Slot;
    std::shared_ptr<Slot> m_slot;

    static QCoro::Task<> drive(std::weak_ptr<Slot> slot, std::shared_ptr<Run> run, QCoro::Task<> operation);
};

}  // namespace tessaly
