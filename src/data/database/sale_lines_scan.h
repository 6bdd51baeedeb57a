#pragma once

#include "data/database/sale_history_items.h"
#include "data/database/sale_line_summary.h"

#include <QByteArrayList>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessaly {

class Connection;

// The products' names, found by the UTF-8 bytes of their ids: a line read off a statement finds its product's name
// without making a string of its id.
class ProductNamesByBytes;
std::shared_ptr<const ProductNamesByBytes> productNamesByBytes(const ProductLabels& labels);

// A step of every sale's lines, summed up per sale.
struct SaleLinesStep {
    struct Sale {
        QString id;
        SaleLineTotals totals;
        // Its lines among `lines`.
        qsizetype firstLine = 0;
        qsizetype endLine = 0;
    };
    struct Line {
        // The place of its product's name among the names (productNamesByBytes), or -1 - the place of its product's
        // id among `unknownProducts` when the product is gone.
        qint32 name;
        double left;
    };
    QList<Sale> sales;
    std::vector<Line> lines;
    QByteArrayList unknownProducts;

    // The item columns of a sale of the step.
    SaleItemColumns columns(const Sale& sale, bool voided, const ProductNamesByBytes& names) const;
};

// The lines of every branch's sales after those of the sale `afterSaleId` (from the first sale when none), summed up
// per sale in the order of the sales' ids: the sales whose lines reach about `count` lines, each with all of its
// lines. No sales after the last sale. Read in the order of their sale's id the lines are one pass over an index
// (and no row is made of them); read in the order of the history each sale is a search of its own, ten times slower
// over a year's sales.
SaleLinesStep sumEverySalesLines(Connection& connection, const std::optional<QString>& afterSaleId, qsizetype count,
                                 const ProductNamesByBytes& names);

}  // namespace tessaly
