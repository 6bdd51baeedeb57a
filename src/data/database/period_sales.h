#pragma once

#include <QString>

#include <optional>

namespace tessaly {

class Connection;

// The exclusive upper bound for an inclusive period end given as text: every stored time whose text begins with
// the end's text sorts below it, so an end of "2025-05-02T23:59:59" keeps "2025-05-02T23:59:59.900" and
// "2025-05-02T23:59:59.900Z" inside its period, as the person who chose the last day means.
QString inclusiveEndBound(const QString& end);

// The ids of a branch's sales (not voided) with occurred_at >= ?1 and < ?2, as a WITH clause named period_sales
// (branch id ?3). The ids come in index order, so each look-up of a sale's lines lands next to the previous one.
extern const QString kPeriodSalesClause;

// The cost of goods of a branch's sales (not voided) with occurred_at >= start and < endBound: per line the
// quantity left after returns (never below 0) times its cost at sale, rounded half away from zero, summed, with
// any fraction of the sum cut off. Nothing when a sale in the span has no line, or a line with quantity left has
// no cost.
std::optional<qint64> periodCostOfGoods(Connection& connection, const QString& branchId, const QString& start,
                                        const QString& endBound);

}  // namespace tessaly
