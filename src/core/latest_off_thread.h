#pragma once

#include "core/async.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>

namespace tessaly {

// What an object on the window's thread has made on the work pool, one after another (a list's index on each
// reload): only the last asked for is handed over, and nothing once the object is gone. What is not handed over is
// let go on the pool. The object holds it as a member.
class LatestOffThread {
public:
    // Hands `apply` what `make` makes: made at once on the calling thread when `atOnce` (a short list), otherwise
    // on the work pool, where a failure is reported as the action `what`. Only the last asked for is handed over,
    // and nothing once `owner` is gone.
    template <typename Make, typename Apply>
    void makeThenApply(QObject* owner, bool atOnce, const QString& what, Make make, Apply apply)
    {
        ++m_asked;
        if (atOnce) {
            apply(make());
            return;
        }
        runAction(what, makeOffThread(owner, m_asked, std::move(make), std::move(apply)));
    }

private:
    int m_asked = 0;

    template <typename Make, typename Apply>
    QCoro::Task<> makeOffThread(QObject* owner, int asked, Make make, Apply apply)
    {
        QPointer<QObject> alive(owner);
        auto making = runOffThread(std::move(make));
        auto made = co_await std::move(making);
        // The owner holds this object: it is read only while the owner lives.
        if (!alive || m_asked != asked) {
            releaseOffThread(std::move(made));
            co_return;
        }
        apply(std::move(made));
    }
};

}  // namespace tessaly
