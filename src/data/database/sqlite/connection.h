#pragma once

#include "core/async.h"
#include "core/row.h"
#include "data/database/sqlite/statement_cache.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <type_traits>

class QThread;
struct sqlite3;

namespace tessaly {

// One SQLite connection per database file for the whole process, with the one thread that runs its work.
//
// Connection::open hands out the same connection for the same normalised path until it is closed (or its last
// holder lets it go). Work reaches the connection only through run(): bodies are plain synchronous code that
// runs on the connection's own thread, one body at a time, in the order they were posted.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // Opens the file (creating it when missing) or returns the open connection of the same file.
    static std::shared_ptr<Connection> open(const QString& path);
    // Opens a connection of its own, shared with no one and read-only: reading a snapshot of a file (the backup
    // copy) or checking a file that must not change. The file must exist.
    static std::shared_ptr<Connection> openReadOnly(const QString& path);
    // The absolute, normalised form of a path under which connections are shared.
    static QString normalisedPath(const QString& path);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return m_path; }
    bool isOpen() const { return m_handle != nullptr; }

    // Closes the file for every holder; the next open of the path makes a new connection. From another thread
    // it first waits for the bodies already posted; inside a body it closes at once.
    void close();

    // Runs body(connection) on the connection's thread and returns its result; its exception is rethrown.
    template <typename Body>
    QCoro::Task<std::invoke_result_t<Body&, Connection&>> run(Body body);

    // --- For bodies, on the connection's thread ---

    // Runs one statement with bound parameters (1-based by position) and returns its rows.
    QList<Row> query(const QString& sql, const QList<SqlValue>& arguments = {});
    // Runs one statement with bound parameters; returns the number of rows it changed.
    int execute(const QString& sql, const QList<SqlValue>& arguments = {});
    // Runs several statements without parameters (schema text).
    void executeScript(const QString& sql);
    qint64 lastInsertRowId() const;
    bool inTransaction() const;

    int userVersion();
    void setUserVersion(int version);
    bool tableExists(const QString& table);
    // Column names of a table from PRAGMA table_info, in table order; empty when the table does not exist.
    QStringList tableColumns(const QString& table);

    sqlite3* handle() const;
    // The prepared statements kept for the next run of their text.
    StatementCache& statementCache() { return m_statements; }

private:
    Connection(QString path, sqlite3* handle);
    void closeHandle();
    // Called on the connection's thread before every body.
    void enterBody();

    QString m_path;
    sqlite3* m_handle;
    StatementCache m_statements;
    std::atomic<QThread*> m_bodyThread = nullptr;
    QThreadPool m_thread;
};

template <typename Body>
QCoro::Task<std::invoke_result_t<Body&, Connection&>> Connection::run(Body body)
{
    // The task keeps the connection alive; the body itself only sees a plain reference, so the connection is
    // never destroyed on its own thread.
    const auto self = shared_from_this();
    Connection* connection = self.get();
    auto work = [connection, &body]() -> std::invoke_result_t<Body&, Connection&> {
        connection->enterBody();
        return body(*connection);
    };
    auto pending = runOffThread(std::move(work), &m_thread);
    co_return co_await std::move(pending);
}

}  // namespace tessaly
