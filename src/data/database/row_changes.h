#pragma once

#include <QString>

#include <span>

namespace tessaly {

class Connection;

// A table whose written rows a record of changes notes, by the value of one column. With `updatedColumns`, only
// updates of those columns (a comma-separated list) count; without, every update does.
struct ChangeSource {
    const char* table;
    const char* keyColumn;
    const char* updatedColumns = nullptr;
};

// A named record of written rows: temporary triggers on its tables note the key of each row written through the
// connection, with a rising revision, in the connection's temporary schema (never in the file).
struct ChangeRecord {
    const char* name;
    std::span<const ChangeSource> sources;
};

// Where a reader stands in a record: which run of it (`epoch`, new whenever it starts over) and the last change of
// it already seen.
struct ChangeMark {
    QString epoch;
    qint64 revision = 0;

    friend bool operator==(const ChangeMark&, const ChangeMark&) = default;
};

// Starts the record when it does not run yet (or starts it over when one of its triggers went with its table) and
// returns the mark of its newest change.
ChangeMark trackChanges(Connection& connection, const ChangeRecord& record);

// A query with one parameter, a revision: the keys written after it (column `row_key`), deleted rows included.
QString keysChangedAfterQuery(const ChangeRecord& record);

}  // namespace tessaly
