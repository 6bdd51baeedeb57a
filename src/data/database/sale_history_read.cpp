#include "data/database/sale_history_read.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/local_database.h"
#include "data/database/sale_lines_scan.h"
#include "data/database/sales_history_query.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace tessaly {

namespace {

// The last sale a step took, in the order of the history.
struct HistoryPlace {
    SqlValue occurredAt;
    qint64 rowId = 0;
};

struct HistoryStep {
    SalesHistoryRows sales;
    QList<Row> lines;
    // Where the next step starts; none after the last step.
    std::optional<HistoryPlace> next;
};

const QString kSaleIdColumn = QStringLiteral("id");
const QString kLineSaleColumn = QStringLiteral("sale_id");

// When every sale's lines are read (in the order of their sale's id, not the history's), this many at a time, and
// the rest of the last sale's.
constexpr qsizetype kLinesPerHistoryStep = 65'536;

// The next kSalesPerHistoryStep sales of the filter after `after` (from the newest when none), with their lines
// when asked.
HistoryStep readStep(Connection& connection, SaleHistoryFilter filter, const std::optional<HistoryPlace>& after,
                     bool withLines)
{
    if (after) {
        // The first comparison bounds the index range; the second orders sales of the same time.
        filter.condition += QStringLiteral(" AND s.occurred_at <= ? AND (s.occurred_at < ? OR s.rowid < ?)");
        filter.arguments << after->occurredAt << after->occurredAt << after->rowId;
    }
    const QList<Row> last = connection.query(
        QStringLiteral(
            "SELECT s.occurred_at AS occurred_at, s.rowid AS row_id FROM sales_history s WHERE %1 ORDER BY %2 "
            "LIMIT 1 OFFSET ?")
            .arg(filter.condition, kSaleHistoryOrder),
        filter.arguments + QList<SqlValue>{qint64(kSalesPerHistoryStep - 1)});
    HistoryStep step;
    if (!last.isEmpty()) {
        step.next = HistoryPlace{last.first().value(QStringLiteral("occurred_at")),
                                 last.first().integer(QStringLiteral("row_id"))};
        filter.condition += QStringLiteral(" AND s.occurred_at >= ? AND (s.occurred_at > ? OR s.rowid >= ?)");
        filter.arguments << step.next->occurredAt << step.next->occurredAt << step.next->rowId;
    }
    step.sales = querySalesHistory(connection, filter);
    if (withLines)
        step.lines = readSaleLines(connection, filter);
    return step;
}

// The summary of each sale's lines. Both lists were read in the order of the sales history within one step, so a
// sale's lines follow those of the sales listed before it. Few sales differ in their quantities ("1.0; 2.0"): they
// share one text each.
QList<SaleLinesSummary> summariesBySale(const QList<Row>& sales, const QList<Row>& lines)
{
    QList<SaleLinesSummary> summaries;
    summaries.reserve(sales.size());
    QSet<QByteArray> quantities;
    qsizetype next = 0;
    for (const Row& sale : sales) {
        const SqlValue saleIdValue = sale.value(kSaleIdColumn);
        const qsizetype first = next;
        while (next < lines.size() && lines.at(next).value(kLineSaleColumn) == saleIdValue)
            ++next;
        SaleLinesSummary summary = summariseSaleLines(sale, lines.mid(first, next - first));
        summary.columns.quantities = *quantities.insert(summary.columns.quantities);
        summaries.append(std::move(summary));
    }
    if (next != lines.size())
        throw StateError(QStringLiteral("Baris penjualan tidak sesuai urutan riwayat penjualan"));
    return summaries;
}

// Reads every sale's lines in steps and sums up those of the sales read into `read.lines`, by the sale's place.
// Lines of sales it does not hold (another branch's, or a sale written after its sales were read) are passed over.
QCoro::Task<> summariseEverySalesLines(std::shared_ptr<Connection> connection, SaleHistoryRead& read)
{
    auto placing = runOffThread([&read] {
        read.lines = QList<SaleLinesSummary>(read.sales.size());
        QHash<QString, qsizetype> places;
        places.reserve(read.sales.size());
        for (qsizetype i = 0; i < read.sales.size(); ++i)
            places.insert(read.sales.at(i).text(kSaleIdColumn), i);
        return std::pair(std::move(places), productNamesByBytes(read.labels));
    });
    auto [places, names] = co_await std::move(placing);
    const auto readAfter = [&connection, &names](std::optional<QString> saleId) {
        return connection->run([saleId = std::move(saleId), names](Connection& opened) {
            return sumEverySalesLines(opened, saleId, kLinesPerHistoryStep, *names);
        });
    };
    QSet<QByteArray> quantities;
    SaleLinesStep step = co_await readAfter(std::nullopt);
    while (!step.sales.isEmpty()) {
        // The next step reads while this one is put in place on the pool.
        auto reading = readAfter(step.sales.last().id);
        auto placingSums = runOffThread([&] {
            for (const SaleLinesStep::Sale& sale : std::as_const(step.sales)) {
                const auto place = places.constFind(sale.id);
                if (place == places.cend())
                    continue;
                SaleItemColumns columns = step.columns(sale, isVoidedSale(read.sales.at(*place)), *names);
                // Few sales differ in their quantities ("1.0; 2.0"): they share one text each.
                if (sale.totals.lines > 1)
                    columns.quantities = *quantities.insert(columns.quantities);
                read.lines[*place] = {sale.totals, std::move(columns)};
            }
            step = {};
        });
        co_await std::move(placingSums);
        step = co_await std::move(reading);
    }
    releaseOffThread(std::pair(std::move(places), std::move(names)));
}

}  // namespace

QCoro::Task<SaleHistoryRead> readSaleHistory(LocalDatabase& database, QString branchId,
                                             std::optional<SaleChangeMark> since, qsizetype knownSales,
                                             ProductLabels earlierLabels, std::optional<ChangeMark> labelsSince)
{
    // Every step runs on the connection of the first: a read that outlives the window (and the database object it
    // read through) still ends on a connection it holds.
    auto opening = database.database();
    const std::shared_ptr<Connection> connection = co_await std::move(opening);
    // The mark is taken before the first step: a sale written between two steps is read again by the next reload.
    auto filter = std::make_shared<SaleHistoryFilter>();
    HistoryStep first;
    auto starting = connection->run([branchId, since, knownSales, &first, filter, labels = std::move(earlierLabels),
                                     labelsSince](Connection& opened) mutable {
        SaleHistoryRead read;
        read.mark = trackSaleChanges(opened);
        const ProductLabels before = labels;
        read.labelsMark = refreshProductLabels(opened, labels, labelsSince);
        read.labels = std::move(labels);
        std::optional<QStringList> onlyIds;
        if (since && since->epoch == read.mark.epoch) {
            QStringList changed = salesChangedAfter(opened, since->revision);
            // The item columns of a sale name its products: the sales of relabelled ones are read anew.
            const QSet<QString> relabelled = productsRelabelled(before, read.labels);
            if (!relabelled.isEmpty()) {
                changed += salesWithProducts(opened, branchId, relabelled);
                changed.removeDuplicates();
            }
            if (changed.size() <= knownSales / 4) {
                read.changedIds = QSet<QString>(changed.cbegin(), changed.cend());
                onlyIds = changed;
            }
        }
        *filter = saleHistoryFilter(branchId, onlyIds);
        first = readStep(opened, *filter, std::nullopt, onlyIds.has_value());
        return read;
    });
    SaleHistoryRead read = co_await std::move(starting);
    // A few changed sales are read with their lines; a whole history reads its lines afterwards, in one pass.
    const bool stepsWithLines = read.changedIds.has_value();
    HistoryStep step = std::move(first);
    while (true) {
        // The next step reads while this one's lines are labelled and summed up per sale on the pool.
        std::optional<QCoro::Task<HistoryStep>> reading;
        if (step.next) {
            reading = connection->run([filter, after = *step.next, stepsWithLines](Connection& opened) {
                return readStep(opened, *filter, after, stepsWithLines);
            });
        }
        Row* line = step.lines.data();
        auto labelling = inParallelSlices(step.lines.size(), [line, &read](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i)
                labelSaleLine(line[i], read.labels);
        });
        co_await std::move(labelling);
        auto matching = runOffThread([&read, &step, stepsWithLines] {
            if (stepsWithLines)
                read.lines.append(summariesBySale(step.sales.rows, step.lines));
            step.lines = {};
            read.sales.append(std::move(step.sales.rows));
            read.rowIds.append(std::move(step.sales.rowIds));
        });
        co_await std::move(matching);
        if (!reading)
            break;
        step = co_await std::move(*reading);
    }
    if (!stepsWithLines)
        co_await summariseEverySalesLines(connection, read);
    co_return read;
}

}  // namespace tessaly
