#pragma once

namespace tessaly {

class Connection;
struct SeedValues;

namespace migrations {

// The upgrade step: brings a file from oldVersion to the current layout, running every step above oldVersion in
// order, on the open transaction of the open, then adds any column of the current layout that the file still lacks.
// Column additions are skipped where the column exists.
void upgradeSchema(Connection& connection, int oldVersion, const SeedValues& seeds);

// Adds the archive flags of customers and suppliers where missing (every existing row stays active).
void upgradePartyArchive(Connection& connection);

// Hashes every stored PIN that is still kept as typed; hashed forms stay as they are.
void upgradePinStorage(Connection& connection);

}  // namespace migrations

}  // namespace tessaly
