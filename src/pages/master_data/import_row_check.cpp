/*
 * Decides which rows of a read spreadsheet may be imported as products, customers or suppliers,
 * and why the others are refused. checkImportRows walks the rows in order and requires every
 * column of the type, with a non-blank id and name. It trims each good row down to the stored
 * columns and, for products only, parses the four numeric cells into typed values within their
 * limits. Each refused row becomes an ImportProblem carrying the number the user sees in the
 * sheet, and good rows keep their input order. The progress callback is called every 2000 rows and
 * once more at the end.
 */
#include "pages/master_data/import_row_check.h"

#include "domain/rupiah_amount.h"
#include "domain/stock_quantity.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <optional>
#include <variant>

namespace tessaly {

namespace {

const QString kMissingColumn = QStringLiteral("Kolom id/name wajib tersedia dan tidak boleh kosong");
const QString kBadNumber = QStringLiteral("Harga/modal/stok/minimum stok harus angka tidak negatif");
const QString kAmountTooLarge = QStringLiteral("Harga/modal melebihi batas Rp10.000.000.000.000 yang dapat dicatat");
const QString kQuantityTooLarge = QStringLiteral("Stok/minimum stok melebihi batas 1.000.000.000");
const qsizetype kProgressStep = 2000;

// Any type other than products or customers, "users" included, gets the supplier columns.
const QStringList& requiredColumns(const QString& type)
{
    // These are function-local statics, built once and returned by reference, so a caller's
    // reference stays valid for the life of the program.
    static const QStringList products{QStringLiteral("id"),       QStringLiteral("name"), QStringLiteral("barcode"),
                                      QStringLiteral("category"), QStringLiteral("cost"), QStringLiteral("price"),
                                      QStringLiteral("stock"),    QStringLiteral("unit"), QStringLiteral("min_stock")};
    static const QStringList customers{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("phone"),
                                       QStringLiteral("email")};
    static const QStringList suppliers{QStringLiteral("id"),    QStringLiteral("name"),    QStringLiteral("phone"),
                                       QStringLiteral("email"), QStringLiteral("address"), QStringLiteral("tax_id")};
    if (type == QLatin1String("products"))
        return products;
    if (type == QLatin1String("customers"))
        return customers;
    return suppliers;
}

// The columns a good row keeps: those the store reads. Any other column of the file is left behind, so a file of
// thousands of columns stores no more than an ordinary one.
QStringList storedColumns(const QString& type)
{
    QStringList columns = requiredColumns(type);
    if (type == QLatin1String("customers"))
        columns.append(QStringLiteral("address"));
    return columns;
}

Row withColumns(const Row& row, const QStringList& columns)
{
    QList<SqlValue> values;
    values.reserve(columns.size());
    QStringList kept;
    for (const QString& column : columns) {
        // Columns the row lacks are skipped rather than stored empty. Because the required check
        // runs first, only optional columns, such as a customer's address, can be missing here.
        if (!row.contains(column))
            continue;
        kept.append(column);
        values.append(row.value(column));
    }
    return Row(std::move(kept), values);
}

// A whole number written with digits only (a sign allowed), as a spreadsheet's plain cell holds it.
std::optional<qint64> wholeNumber(const QString& text)
{
    // Only digits with an optional sign are accepted, so "12.5", "1e3", " 12" and "" are refused
    // here, before toLongLong reads them.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // toLongLong still fails on digit strings beyond the qint64 range, such as twenty nines, and
    // these then count as a bad number.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A real number with a decimal point; NaN and the infinities are no amount.
std::optional<double> finiteReal(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // An empty string or text that is not a number fails to parse; a parsed NaN or infinity is
    // dropped by isfinite.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The product row with its four numbers in their types, or the row's problem.
std::variant<Row, QString> productWithNumbers(const Row& row)
{
    const std::optional<qint64> price = wholeNumber(row.text(QStringLiteral("price")));
    const std::optional<qint64> cost = wholeNumber(row.text(QStringLiteral("cost")));
    const std::optional<double> stock = finiteReal(row.text(QStringLiteral("stock")));
    const std::optional<double> minStock = finiteReal(row.text(QStringLiteral("min_stock")));
    // The checks run in a fixed order: an unreadable or negative value reports kBadNumber even
    // when another cell is also over its limit.
    if (!price || !cost || !stock || !minStock || *price < 0 || *cost < 0 || *stock < 0 || *minStock < 0)
        return kBadNumber;
    if (*price > kRupiahAmountLimit || *cost > kRupiahAmountLimit)
        return kAmountTooLarge;
    if (*stock > kStockQuantityLimit || *minStock > kStockQuantityLimit)
        return kQuantityTooLarge;
    // The copy replaces the four text cells with typed values; the other columns stay as they were
    // read.
    Row good = row;
    good.set(QStringLiteral("price"), *price);
    good.set(QStringLiteral("cost"), *cost);
    good.set(QStringLiteral("stock"), *stock);
    good.set(QStringLiteral("min_stock"), *minStock);
    return good;
}

}  // namespace

QString importTypeWord(const QString& type)
{
    if (type == QLatin1String("products"))
        return QStringLiteral("produk");
    if (type == QLatin1String("customers"))
        return QStringLiteral("pelanggan");
    if (type == QLatin1String("users"))
        return QStringLiteral("pengguna");
    return QStringLiteral("pemasok");
}

ImportCheck checkImportRows(const QString& type, const QList<Row>& rows, const std::function<void(qsizetype)>& progress)
{
    const QStringList& required = requiredColumns(type);
    const QStringList stored = storedColumns(type);
    const bool products = type == QLatin1String("products");
    ImportCheck check;
    check.goodRows.reserve(rows.size());
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // With 4500 rows, progress hears 0, 2000 and 4000 here, and 4500 at the end.
        if (progress && index % kProgressStep == 0)
            progress(index);
        const Row& row = rows[index];
        // Index 0 is the first row under the header, so it is reported as row 2.
        const int rowNumber = int(index) + 2;
        const bool complete = std::all_of(required.cbegin(), required.cend(),
                                          [&row](const QString& column) { return row.contains(column); });
        // An id or name of only whitespace counts as empty. A missing column and a blank id or
        // name share one message.
        if (!complete || row.text(QStringLiteral("id")).trimmed().isEmpty() ||
            row.text(QStringLiteral("name")).trimmed().isEmpty()) {
            check.problems.append({rowNumber, kMissingColumn});
            continue;
        }
        if (!products) {
            check.goodRows.append(withColumns(row, stored));
            continue;
        }
        // Products are trimmed to their stored columns first, so the numbers are parsed on the row
        // that will be kept.
        std::variant<Row, QString> checked = productWithNumbers(withColumns(row, stored));
        if (Row* good = std::get_if<Row>(&checked))
            check.goodRows.append(std::move(*good));
        else
            check.problems.append({rowNumber, std::get<QString>(checked)});
    }
    // The final call reports the full count, also for an empty list, where the loop never ran.
    if (progress)
        progress(rows.size());
    return check;
}

}  // namespace tessaly
