/*
 * Opens a write transaction in the constructor and rolls it back in the destructor unless commit()
 * ran first. A throw anywhere in the body between them therefore undoes its writes.
 */
#include "data/database/sqlite/transaction.h"

#include "core/app_error.h"
#include "data/database/sqlite/connection.h"

#include <sqlite3.h>

namespace tessaly {

Transaction::Transaction(Connection& connection, Mode mode) : m_connection(connection)
{
    Q_ASSERT_X(!connection.inTransaction(), "Transaction", "transactions do not nest");
    // The check is repeated after the assertion because Q_ASSERT_X does nothing in release builds.
    if (connection.inTransaction())
        throw StateError(QStringLiteral("Transaksi database sudah berjalan."));
    // Both modes take SQLite's write lock at BEGIN rather than at the first write.
    connection.executeScript(mode == Mode::Exclusive ? QStringLiteral("BEGIN EXCLUSIVE")
                                                     : QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

Transaction::~Transaction()
{
    // SQLite may already have rolled back after certain errors; rolling back then is a harmless error.
    if (m_open && m_connection.isOpen() && m_connection.inTransaction())
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    Q_ASSERT(m_open);
    m_connection.executeScript(QStringLiteral("COMMIT"));
    // m_open is cleared only after COMMIT returns. If COMMIT throws, m_open stays true and the
    // destructor rolls back.
    m_open = false;
}

}  // namespace tessaly
