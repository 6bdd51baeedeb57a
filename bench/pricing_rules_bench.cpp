// Refreshing the local price rules with the server's list: 20,000 server rules (snake_case keys, valid-from in UTC)
// over a table holding the previous 20,000 synced rules and 1,000 pending rules made on the terminal; half of the
// pending rules have their twin on the server (another id, the product id in upper case, the valid-from with an
// offset), the other half are new. Each run starts from the same table.

#include "core/fake_clock.h"
#include "data/database/commercial_cache.h"
#include "data/database/local_database.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QDate>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kServerRules = 20'000;
constexpr int kPendingRules = 1'000;

Json rule(const QString& id, int index, bool pending)
{
    const QString product = QStringLiteral("prod-%1").arg(index);
    const QDate from = QDate(2025, 1, 1).addDays(index % 365);
    return Json{{"id", toStdString(id)},
                {"product_id", toStdString(pending ? product : product.toUpper())},
                {"branch_id", "BRANCH-001"},
                {"customer_tier", "GOLD"},
                {"minimum_quantity", 1 + index % 5},
                {"unit_price", pending ? Json(toStdString(QString::number(5'000 + index))) : Json(5'000 + index)},
                {"valid_from", toStdString(pending ? from.toString(Qt::ISODate) + QStringLiteral("T07:00:00+07:00")
                                                   : from.toString(Qt::ISODate) + QStringLiteral("T00:00:00Z"))},
                {"priority", 1},
                {"status", "APPROVED"}};
}

QList<Json> serverRules()
{
    QList<Json> rules;
    for (int i = 0; i < kServerRules; ++i)
        rules.append(rule(QStringLiteral("SRV-%1").arg(i), i, false));
    return rules;
}

struct PricingCache {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    CommercialCache cache{database};
    const QList<Json> server = serverRules();

    // The previous refresh's rules, and the pending ones: every other one with its twin among the server's.
    void reset()
    {
        awaitTask(cache.cachePricingRules(server));
        for (int i = 0; i < kPendingRules; ++i) {
            const int index = i % 2 == 0 ? i * 7 : kServerRules + i;
            awaitTask(cache.saveLocalPricingRule(rule(QStringLiteral("LOCAL-%1").arg(i), index, true),
                                                 QStringLiteral("pending")));
        }
    }
};

void cachePricingRules(benchmark::State& state)
{
    PricingCache fixture;
    qsizetype kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
        kept = awaitTask(fixture.cache.cachePricingRules(fixture.server)).size();
    }
    state.counters["rows"] = double(kept);
}

}  // namespace

BENCHMARK(cachePricingRules)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
