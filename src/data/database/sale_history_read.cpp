#include "data/database/sale_history_read.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/local_database.h"
#include "data/database/sales_history_query.h"

namespace tessaly {

namespace {

// Hands each sale its lines. Both lists were read in the order of the sales history within one step, so a sale's
// lines follow those of the sales listed before it.
QList<QList<Row>> linesBySale(const QList<Row>& sales, QList<Row> lines)
{
    const QString id = QStringLiteral("id");
    const QString saleId = QStringLiteral("sale_id");
    QList<QList<Row>> bySale(sales.size());
    qsizetype sale = 0;
    for (Row& line : lines) {
        const SqlValue lineSale = line.value(saleId);
        while (sale < sales.size() && sales.at(sale).value(id) != lineSale)
            ++sale;
        if (sale == sales.size())
            throw StateError(QStringLiteral("Baris penjualan tidak sesuai urutan riwayat penjualan"));
        // The same text as the sale's id: the line holds the sale's copy instead of its own.
        line.set(saleId, sales.at(sale).value(id));
        bySale[sale].append(std::move(line));
    }
    return bySale;
}

}  // namespace

QCoro::Task<SaleHistoryRead> readSaleHistory(LocalDatabase& database, QString branchId,
                                             std::optional<SaleChangeMark> since, qsizetype knownSales,
                                             ProductLabels earlierLabels, std::optional<ChangeMark> labelsSince)
{
    QList<Row> lines;
    auto running = database.run([branchId, since, knownSales, &lines, labels = std::move(earlierLabels),
                                 labelsSince](Connection& connection) mutable {
        SaleHistoryRead read;
        read.mark = trackSaleChanges(connection);
        read.labelsMark = refreshProductLabels(connection, labels, labelsSince);
        read.labels = std::move(labels);
        std::optional<QStringList> onlyIds;
        if (since && since->epoch == read.mark.epoch) {
            const QStringList changed = salesChangedAfter(connection, since->revision);
            if (changed.size() <= knownSales / 4) {
                read.changedIds = QSet<QString>(changed.cbegin(), changed.cend());
                onlyIds = changed;
            }
        }
        const SaleHistoryFilter filter = saleHistoryFilter(branchId, onlyIds);
        SalesHistoryRows sales = querySalesHistory(connection, filter);
        read.sales = std::move(sales.rows);
        read.rowIds = std::move(sales.rowIds);
        lines = readSaleLines(connection, filter);
        return read;
    });
    SaleHistoryRead read = co_await std::move(running);
    // Labelled and handed to their sales on the pool, while the database goes on with the next read.
    Row* line = lines.data();
    auto labelling = inParallelSlices(lines.size(), [line, &read](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            labelSaleLine(line[i], read.labels);
    });
    co_await std::move(labelling);
    auto matching = runOffThread([&read, &lines] { return linesBySale(read.sales, std::move(lines)); });
    read.lines = co_await std::move(matching);
    co_return read;
}

}  // namespace tessaly
