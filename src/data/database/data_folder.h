#pragma once

#include <QString>

namespace tessaly {

class PlatformServices;

// Where the installation keeps its data. Read anew on every call; nothing is cached.
//   1. TESSALY_POS_DATA_DIR, trimmed, when not blank;
//   2. else APPDATA, trimmed, when not blank, followed by "Orvanet/Tessaly POS";
//   3. else the platform's application-support folder of the program.
QString dataFolder(const PlatformServices& platform);

// True when TESSALY_POS_DATA_DIR is in force.
bool dataFolderOverridden();

// The first administrator's PIN for a new database, from TESSALY_POS_INITIAL_ADMIN_PIN (trimmed); empty when unset.
QString configuredInitialAdminPin();

// databases/tessaly_pos.db below the data folder. Creates the folder "databases" and, when the program runs in
// its own folder without an override, copies a database of an earlier release from the working directory once
// (never over an existing file).
QString databaseFilePath(const PlatformServices& platform);

}  // namespace tessaly
