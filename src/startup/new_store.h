#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// What the owner typed into the three steps of the set-up of a new store.
struct NewStoreEntries {
    QString companyName;
    QString legalName;
    QString taxId;
    QString phone;
    QString email;
    QString companyAddress;
    QString logoPath;
    QString branchName = QStringLiteral("Cabang Utama");
    QString branchAddress;
    QString adminName = QStringLiteral("Administrator");
    QString adminPin;
};

// Why the step (1 to 3) may not be left yet, or nothing.
std::optional<QString> newStoreStepIssue(int step, const NewStoreEntries& entries);

// Saves the company profile, the main branch BRANCH-001 and the first administrator USR-001 (each queued or not
// as its store does). Each save replaces what an earlier attempt wrote, so a failed save may simply be repeated.
QCoro::Task<> saveNewStore(LocalDatabase& database, NewStoreEntries entries);

}  // namespace tessaly
