#pragma once

#include "core/json.h"
#include "data/database/sale_line_summary.h"
#include "workspace/workspace_data.h"
#include "workspace/workspace_sale_history.h"

#include <nlohmann/json.hpp>

namespace tessaly {

// A local sale as the window holds it: its row with the totals and item columns of its lines, not the lines.
inline SaleHistoryRow heldSale(const Row& sale, const QList<Row>& lines = {})
{
    const SaleLinesSummary summary = summariseSaleLines(sale, lines);
    return {sale, summary.totals, saleItemColumns(summary, isVoidedSale(sale), Json())};
}

}  // namespace tessaly
