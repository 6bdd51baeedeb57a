#pragma once

#include "core/json.h"
#include "core/timestamp.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tessaly {

class Clock;
class LocalDatabase;
class Workspace;
struct SyncQueueHealth;

// What the window knows that the diagnostic report names.
struct DiagnosticContext {
    // Empty until the program's version has been read.
    QString version;
    QString company;
    QString branchId;
    QString cashierId;
    bool cloudSessionActive = false;
    // The operating system the program runs on: "windows", "linux", "macos".
    QString platform;
    QString platformVersion;
};

// The report's thirteen keys in their order; lastAttemptAt and lastError of `sync` are null when the queue holds
// no failure. Holds no PIN, password, token or key.
Json assembleDiagnosticReport(const DiagnosticContext& context, Timestamp generatedAt, const QString& serverUrl,
                              bool serverOnline, const SyncQueueHealth& health);

// Reads the queue's state, then the server address, then asks the server's health, and assembles the report at
// that moment. Fails when the queue or the address cannot be read; an unreachable server is only serverOnline
// false.
QCoro::Task<Json> buildDiagnosticReport(LocalDatabase& database, const Clock& clock,
                                        std::function<QCoro::Task<bool>()> checkServer, DiagnosticContext context);

// The report of the workspace's installation, built fresh.
QCoro::Task<Json> diagnosticReport(Workspace& workspace);

// The report as JSON text indented by two spaces.
QString formattedDiagnosticReport(const Json& report);

}  // namespace tessaly
