/*
 * Fetches and caches the server's promotions under a time limit. A PromotionFetch is shared by the
 * fetching coroutine and the timer, so whichever finishes first settles it, and only once. The
 * awaiting task returns at once when the fetch is already settled and otherwise resumes on the
 * settled signal. When the timer wins, the fetch keeps running, but its outcome is discarded.
 */
#include "pages/selling/checkout_promotions.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/row_json.h"
#include "data/database/commercial_cache.h"
#include "data/sync/sync_service.h"
#include "workspace/workspace.h"

#include <QDebug>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace tessaly {

namespace {

// The fetch and its time limit: whichever ends first settles the result; the other is ignored.
class PromotionFetch final : public QObject {
    Q_OBJECT

public:
    // The first settle wins and later calls do nothing, so a late fetch cannot overwrite the
    // timeout's empty result, nor the reverse.
    void settle(CheckoutPromotions result)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_result = std::move(result);
        Q_EMIT settled();
    }
    bool isSettled() const { return m_settled; }
    const CheckoutPromotions& result() const { return m_result; }

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    CheckoutPromotions m_result;
};

QCoro::Task<> fetchAndCache(std::shared_ptr<PromotionFetch> fetch, QPointer<Workspace> workspace)
{
    CheckoutPromotions result;
    try {
        auto listing = workspace->sync().commercialList(QStringLiteral("/promotions"));
        const QList<Json> promotions = co_await std::move(listing);
        // Stops before caching when the workspace is gone or the limit has already passed, so a
        // late answer is not written to the cache.
        if (!workspace || fetch->isSettled())
            co_return;
        CommercialCache cache(workspace->database());
        auto caching = cache.cachePromotions(promotions);
        co_await std::move(caching);
        auto reading = cache.localPromotions();
        const QList<Row> rows = co_await std::move(reading);
        for (const Row& row : rows)
            result.promotions.append(rowToJson(row));
        result.available = true;
    } catch (const std::exception& error) {
        qInfo().noquote() << "Checkout without promotions:" << errorText(error);
        // Any failure, even one after the cache was written, leaves no promotions and available
        // false.
        result = {};
    }
    fetch->settle(std::move(result));
}

}  // namespace

QCoro::Task<CheckoutPromotions> fetchCheckoutPromotions(Workspace& workspace)
{
    auto fetch = std::make_shared<PromotionFetch>();
    // On expiry the timer settles with an empty result, which has available false.
    const auto limit =
        workspace.clock().startTimer(kCheckoutPromotionTimeout, [fetch] { fetch->settle(CheckoutPromotions{}); });
    // The fetch is started without awaiting it. It runs until its first suspension and could
    // settle before returning, hence the check below.
    fetchAndCache(fetch, QPointer<Workspace>(&workspace));
    // The signal is awaited only when the fetch is not yet settled, since a signal emitted earlier
    // would never resume the wait.
    if (!fetch->isSettled()) {
        auto settled = qCoro(fetch.get(), &PromotionFetch::settled);
        co_await std::move(settled);
    }
    co_return fetch->result();
}

}  // namespace tessaly

#include "checkout_promotions.moc"
