#pragma once

#include "core/row.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly {

// Item names and item quantities of one sale, each joined by "; ", as the history views show them. In UTF-8: the
// window holds them for every sale of a year, and the names take half the memory they take as QString.
struct SaleItemColumns {
    // A dash each while nothing names the items.
    QByteArray names = QByteArrayLiteral("-");
    QByteArray quantities = QByteArrayLiteral("-");

    friend bool operator==(const SaleItemColumns&, const SaleItemColumns&) = default;
};

// What the history reads of a sale's lines, summed over them.
struct SaleLineTotals {
    int lines = 0;
    // Whether a line has more left than the tolerance of quantities, and whether one has more returned. Beside the
    // count, so that the totals of every sale of a year take 32 bytes each, not 40.
    bool returnable = false;
    bool anyReturned = false;
    // Σ quantity, Σ returned quantity and Σ of each line's remaining quantity (never below 0).
    double sold = 0;
    double returned = 0;
    double remaining = 0;

    // Adds a line, its quantities read as the history's rules read them.
    void add(double soldQuantity, double returnedQuantity);

    friend bool operator==(const SaleLineTotals&, const SaleLineTotals&) = default;
};
static_assert(sizeof(SaleLineTotals) == 32);

// What the history keeps of one sale's lines: their totals and, when it has any, the item columns they give.
struct SaleLinesSummary {
    SaleLineTotals totals;
    SaleItemColumns columns;
};

// Joins one sale's lines, as they come, into its item columns. The names are referred to, not copied (a year's
// lines would touch a hundred thousand names' counts): they must outlive the join.
class ItemColumnsJoin {
public:
    void reserve(qsizetype lines);
    // A line's product name (UTF-8) and what is left of its quantity.
    void add(const QByteArray& name, double left);
    // The names and left quantities ("0.0" each when the sale is voided). A one-line sale shares its product's name
    // and, for a whole number of items, a quantity text with every such sale.
    SaleItemColumns columns(bool voided) const;

private:
    QList<const QByteArray*> m_names;
    QList<double> m_left;
};

// The totals of a sale's lines, each line's quantities read as the history's rules read them.
SaleLineTotals saleLineTotals(const QList<Row>& lines);

// The names of labelled lines and their remaining quantities ("0.0" each when the sale is voided).
SaleItemColumns saleLineColumns(const QList<Row>& lines, bool voided);

// Whether the sales history row is of a voided sale.
bool isVoidedSale(const Row& sale);

// The summary of the sale's labelled lines.
SaleLinesSummary summariseSaleLines(const Row& sale, const QList<Row>& lines);

}  // namespace tessaly
