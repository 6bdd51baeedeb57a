#pragma once

#include "core/row.h"

#include <QList>
#include <QString>

#include <functional>

namespace tessaly {

// A row the import refuses: its number as the user counts it (the first data row under the header is 2; blank
// rows the reader skipped are not counted) and why.
struct ImportProblem {
    int rowNumber = 0;
    QString message;

    friend bool operator==(const ImportProblem&, const ImportProblem&) = default;
};

struct ImportCheck {
    // Only the columns the type stores (a customer's address among them), as read; products with price and cost as
    // whole numbers within the rupiah limit and stock and min_stock as reals within what a shop can hold.
    QList<Row> goodRows;
    QList<ImportProblem> problems;
};

// The word of an import or template type in texts: "produk", "pelanggan", "pengguna", else "pemasok".
QString importTypeWord(const QString& type);

// Checks every read row of a "products", "customers" or "suppliers" import. progress hears the number of rows
// checked now and then (and at the end); it runs on the calling thread.
ImportCheck checkImportRows(const QString& type, const QList<Row>& rows,
                            const std::function<void(qsizetype)>& progress = {});

}  // namespace tessaly
