#pragma once

#include "core/async.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <utility>

namespace tessaly {

// What an object on the window's thread has made on the work pool, one after another (a list's index on each
// reload): only the last asked for is handed over, and nothing once the object is gone. What is not handed over is
// let go on the pool. The object holds it as a member.
class LatestOffThread {
public:
    // Something was made at once: what is still being made on the pool is no longer wanted.
    void madeAtOnce() { ++m_asked; }

    // Makes `make()` on the work pool and hands the result to `apply` on the calling thread, unless something else
    // was asked for since or `owner` is gone.
    template <typename Make, typename Apply>
    QCoro::Task<> make(QObject* owner, Make make, Apply apply)
    {
        QPointer<QObject> alive(owner);
        const int asked = ++m_asked;
        auto making = runOffThread(std::move(make));
        auto made = co_await std::move(making);
        // The owner holds this object: it is read only while the owner lives.
        if (!alive || m_asked != asked) {
            releaseOffThread(std::move(made));
            co_return;
        }
        apply(std::move(made));
    }

private:
    int m_asked = 0;
};

}  // namespace tessaly
