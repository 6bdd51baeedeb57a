/*
 * Keeps cashier accounts and their PINs in the cashiers table. Every SQL step goes through
 * LocalDatabase::run, and every PIN hash or check goes through runOffThread. Sign-in reads the
 * stored PIN and active flag, matches the typed PIN off the thread, and writes a fresh hash back
 * when the match asks for it. Saving hashes a typed PIN before the database step; inside that step
 * it falls back to the stored PIN when none was typed. Removal counts the account's history across
 * three tables and deletes in the same transaction only when the count is zero.
 */
#include "data/database/account_store.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/local_database.h"
#include "data/database/pin_storage.h"
#include "data/database/sqlite/transaction.h"

#include <optional>

namespace tessaly {

namespace {

// Sums the rows naming the account as cashier in sales_history and cash_shifts and as actor in
// audit_log, in one statement whose three subqueries share the single bound ?1. For example, 2
// sales, 5 audit entries and 0 shifts give 7.
qint64 historyCount(Connection& connection, const QString& cashierId)
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT (SELECT COUNT(*) FROM sales_history WHERE cashier_id = ?1)"
                                        " + (SELECT COUNT(*) FROM audit_log WHERE actor_id = ?1)"
                                        " + (SELECT COUNT(*) FROM cash_shifts WHERE cashier_id = ?1)"
                                        " AS history"),
                         {cashierId});
    // A SELECT of scalar subqueries with no FROM returns exactly one row, so first() has a row
    // even for an unknown id, whose sum is 0.
    return rows.first().integer(QStringLiteral("history"));
}

// The two columns that sign-in and saving need; pin holds the form stored in the table as it was
// read.
struct StoredAccount {
    QString pin;
    bool active = false;
};

// Returns nothing for an unknown id, so callers can tell a missing account from an inactive one.
std::optional<StoredAccount> storedAccount(Connection& connection, const QString& cashierId)
{
    const QList<Row> rows =
        connection.query(QStringLiteral("SELECT pin, active FROM cashiers WHERE id = ?1 LIMIT 1"), {cashierId});
    if (rows.isEmpty())
        return std::nullopt;
    const Row& row = rows.first();
    const SqlValue activeValue = row.value(QStringLiteral("active"));
    // The account counts as active only when the column holds the integer 1; NULL, text or any
    // other number reads as inactive.
    const auto* active = std::get_if<qint64>(&activeValue);
    return StoredAccount{row.text(QStringLiteral("pin")), active != nullptr && *active == 1};
}

}  // namespace

AccountStore::AccountStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<bool> AccountStore::authenticateCashier(QString cashierId, QString pin)
{
    auto reading = m_database.run([cashierId](Connection& connection) { return storedAccount(connection, cashierId); });
    const std::optional<StoredAccount> account = co_await std::move(reading);
    // An unknown account and an inactive one are refused alike, before any slow PIN work starts.
    if (!account || !account->active)
        co_return false;

    // The stored form is copied out of the optional, so the pool task holds its own values.
    auto matching = runOffThread([pin, stored = account->pin] { return matchPin(pin, stored); });
    const PinMatch match = co_await std::move(matching);
    if (!match.matches)
        co_return false;

    // The rehash, a second slow hash, is paid only on sign-ins whose stored form matched but is
    // not in the current form.
    if (match.needsRehash) {
        auto hashing = runOffThread([pin] { return hashPin(pin); });
        const QString rehashed = co_await std::move(hashing);
        // Only the form that was checked is replaced: a PIN changed meanwhile must not be turned back.
        auto rewriting = m_database.run([cashierId, stored = account->pin, rehashed](Connection& connection) {
            // Sign-in still returns true when this guarded update matches no row, since the typed
            // PIN did match the form that was read.
            connection.execute(QStringLiteral("UPDATE cashiers SET pin = ?1 WHERE id = ?2 AND pin = ?3"),
                               {rehashed, cashierId, stored});
        });
        co_await std::move(rewriting);
    }
    co_return true;
}

QCoro::Task<bool> AccountStore::hasPinOnThisDevice(QString cashierId)
{
    auto reading = m_database.run([cashierId](Connection& connection) { return storedAccount(connection, cashierId); });
    const std::optional<StoredAccount> account = co_await std::move(reading);
    // An inactive account with a stored PIN still counts as having one; only a missing row or an
    // empty pin gives false.
    co_return account && !account->pin.isEmpty();
}

QCoro::Task<QList<Cashier>> AccountStore::cashiers()
{
    auto reading = m_database.run([](Connection& connection) {
        QList<Cashier> accounts;
        for (const Row& row :
             connection.query(QStringLiteral("SELECT id, name, pin, role, active FROM cashiers ORDER BY name")))
            accounts.append(Cashier::fromMap(row));
        return accounts;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> AccountStore::saveCashier(Cashier cashier)
{
    // Leading and trailing spaces are dropped before the checks, so a PIN of only spaces counts as
    // blank.
    const QString typedPin = cashier.pin.trimmed();
    // nullopt: keep the PIN stored for the account.
    std::optional<QString> pinToStore;
    // A value already in hashed form, such as a stored form handed back from cashiers(), is stored
    // as it is, so a round trip does not hash a hash.
    if (isHashedPinForm(typedPin)) {
        pinToStore = typedPin;
    } else if (!typedPin.isEmpty()) {
        // Hashing is finished before the database step is queued, so that step only reads and
        // writes.
        auto hashing = runOffThread([typedPin] { return hashPin(typedPin); });
        pinToStore = co_await std::move(hashing);
    }

    auto writing = m_database.run([cashier, pinToStore](Connection& connection) {
        Row row = cashier.toMap();
        if (pinToStore) {
            row.set(QStringLiteral("pin"), *pinToStore);
        } else {
            // A hash of an empty PIN would let anyone in without one.
            const std::optional<StoredAccount> existing = storedAccount(connection, cashier.id);
            if (!existing)
                throw ArgumentError(QStringLiteral("PIN wajib diisi untuk akun baru."));
            // Replaces whatever pin value the row took from toMap with the stored form.
            row.set(QStringLiteral("pin"), existing->pin);
        }
        // For an id that already exists, INSERT OR REPLACE removes the old row and inserts this
        // one, so every listed column is taken from row.
        connection.execute(
            QStringLiteral("INSERT OR REPLACE INTO cashiers (id, name, pin, role, active) VALUES (?1, ?2, ?3, ?4, ?5)"),
            {row.value(QStringLiteral("id")), row.value(QStringLiteral("name")), row.value(QStringLiteral("pin")),
             row.value(QStringLiteral("role")), row.value(QStringLiteral("active"))});
    });
    co_await std::move(writing);
}

QCoro::Task<> AccountStore::updateCashierRoleFromCloud(QString cashierId, QString role)
{
    auto writing = m_database.run([cashierId, role](Connection& connection) {
        // The active = 1 guard leaves inactive and unknown accounts untouched, without raising an
        // error.
        connection.execute(QStringLiteral("UPDATE cashiers SET role = ?1 WHERE id = ?2 AND active = 1"),
                           {role, cashierId});
    });
    co_await std::move(writing);
}

QCoro::Task<bool> AccountStore::cashierHasHistory(QString cashierId)
{
    auto counting =
        m_database.run([cashierId](Connection& connection) { return historyCount(connection, cashierId) > 0; });
    co_return co_await std::move(counting);
}

QCoro::Task<> AccountStore::removeUnusedCashier(QString cashierId)
{
    auto removing = m_database.run([cashierId](Connection& connection) {
        // The history count and the delete run inside one transaction; the throw below skips
        // commit().
        Transaction transaction(connection);
        if (historyCount(connection, cashierId) > 0)
            throw StateError(QStringLiteral(
                "Akun memiliki riwayat transaksi/audit/shift dan tidak dapat dihapus; nonaktifkan akun."));
        // An unknown id deletes nothing and raises no error.
        connection.execute(QStringLiteral("DELETE FROM cashiers WHERE id = ?1"), {cashierId});
        transaction.commit();
    });
    co_await std::move(removing);
}

}  // namespace tessaly
