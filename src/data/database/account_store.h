#pragma once

#include "domain/master_data.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// The user accounts of the installation (table cashiers) and their PINs, which are stored only in a hashed form.
// PIN hashing and checking are slow on purpose; they run on the thread pool, never on the caller's thread.
class AccountStore {
public:
    explicit AccountStore(LocalDatabase& database);

    // True when the account exists, is active and the PIN, exactly as typed, matches its stored form. An older
    // stored form is rewritten to the current one after a successful match.
    QCoro::Task<bool> authenticateCashier(QString cashierId, QString pin);
    // False when the account is unknown or has no PIN stored here (an account known only from the server), so that
    // no PIN can sign it in on this device.
    QCoro::Task<bool> hasPinOnThisDevice(QString cashierId);
    // Every account, active or not, ordered by name. Their pin fields hold the stored forms.
    QCoro::Task<QList<Cashier>> cashiers();
    // Inserts or replaces the account. The PIN is trimmed; a hashed form passes unchanged, any other PIN is
    // hashed. A blank PIN keeps the stored one of an existing account and is refused for a new account.
    QCoro::Task<> saveCashier(Cashier cashier);
    // Sets the role of an active account; an inactive or unknown account is left as it is.
    QCoro::Task<> updateCashierRoleFromCloud(QString cashierId, QString role);
    // True when the account occurs in sales_history, audit_log or cash_shifts.
    QCoro::Task<bool> cashierHasHistory(QString cashierId);
    // Deletes an account without history (an unknown id is no error); an account with history is refused with a
    // StateError and stays.
    QCoro::Task<> removeUnusedCashier(QString cashierId);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
