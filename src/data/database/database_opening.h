#pragma once

#include <functional>

namespace tessaly {

class Connection;
struct SeedValues;

// Brings a freshly opened file to the current schema version, then runs the open step. A file at another
// version is created (version 0) or upgraded (below the current one) in one exclusive transaction that also sets
// the version; a file from a newer release only has its version lowered. On failure that transaction rolls
// back; statements of the open step that already ran stay done. `updating` hears how far a one-off update of an
// older file's data has come (0 to 1), as often as it moves on.
void prepareOpenedDatabase(Connection& connection, const SeedValues& seeds,
                           const std::function<void(double)>& updating = {});

// The open step that runs after every open: the audit rejection table, the stored sale quantities and the sale
// times of the lines (each filled in once on an older file, reported to `updating`), the outbox repairs and the extra
// indexes.
void runOpenStep(Connection& connection, const std::function<void(double)>& updating = {});

}  // namespace tessaly
