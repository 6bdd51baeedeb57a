#include "data/database/sqlite/connection.h"

#include "core/app_error.h"
#include "data/database/sqlite/sql_identifier.h"
#include "data/database/sqlite/sqlite_error.h"
#include "data/database/sqlite/statement.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <sqlite3.h>

namespace tessaly {

namespace {

// Connections by normalised path. Weak: a connection lives as long as someone holds it.
struct Registry {
    QMutex mutex;
    QHash<QString, std::weak_ptr<Connection>> connections;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

sqlite3* openHandle(const QString& path, int flags)
{
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (opened != SQLITE_OK) {
        const SqliteError error(opened, QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(opened)));
        sqlite3_close_v2(handle);
        throw error;
    }
    sqlite3_extended_result_codes(handle, 1);
    return handle;
}

}  // namespace

QString Connection::normalisedPath(const QString& path)
{
    const QFileInfo file(path);
    // The folder's canonical form resolves links even before the file exists.
    const QString folder = file.absoluteDir().canonicalPath();
    const QString normalised =
        folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : QDir(folder).filePath(file.fileName());
#ifdef Q_OS_WIN
    return normalised.toLower();
#else
    return normalised;
#endif
}

std::shared_ptr<Connection> Connection::open(const QString& path)
{
    const QString key = normalisedPath(path);
    Registry& shared = registry();
    const QMutexLocker lock(&shared.mutex);
    if (auto existing = shared.connections.value(key).lock(); existing && existing->isOpen())
        return existing;

    // No per-call locking: the handle is used by one body at a time on the connection's thread; here, before the
    // first body, and in close(), after the last one.
    std::shared_ptr<Connection> connection(
        new Connection(key, openHandle(key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX)));
    shared.connections.insert(key, connection);
    return connection;
}

std::shared_ptr<Connection> Connection::openReadOnly(const QString& path)
{
    const QString key = normalisedPath(path);
    return std::shared_ptr<Connection>(
        new Connection(key, openHandle(key, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX)));
}

// Enough for every statement of the hot paths (a sale's booking, the loads of the window) with room to spare.
constexpr qsizetype kKeptStatements = 128;

Connection::Connection(QString path, sqlite3* handle)
    : m_path(std::move(path)), m_handle(handle), m_statements(kKeptStatements)
{
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    if (QThread::currentThread() != m_bodyThread.load())
        m_thread.waitForDone();
    Registry& shared = registry();
    const QMutexLocker lock(&shared.mutex);
    const auto registered = shared.connections.value(m_path).lock();
    if (!registered || registered.get() == this)
        shared.connections.remove(m_path);
    closeHandle();
}

void Connection::closeHandle()
{
    if (!m_handle)
        return;
    m_statements.clear();
    // close_v2 finalises lazily should a statement still be alive; a failure here cannot be acted upon.
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
}

void Connection::enterBody()
{
    m_bodyThread = QThread::currentThread();
    if (!m_handle)
        throw StateError(QStringLiteral("Koneksi database sudah ditutup."));
}

sqlite3* Connection::handle() const
{
    Q_ASSERT(m_handle);
    return m_handle;
}

QList<Row> Connection::query(const QString& sql, const QList<SqlValue>& arguments)
{
    Statement statement(*this, sql);
    statement.bindAll(arguments);
    return statement.remainingRows();
}

int Connection::execute(const QString& sql, const QList<SqlValue>& arguments)
{
    Statement statement(*this, sql);
    statement.bindAll(arguments);
    while (statement.step()) {
    }
    return sqlite3_changes(handle());
}

void Connection::executeScript(const QString& sql)
{
    char* message = nullptr;
    const int result = sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &message);
    sqlite3_free(message);  // the same text is still the connection's message
    sqlite::check(handle(), result);
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle());
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(handle()) == 0;
}

int Connection::userVersion()
{
    return static_cast<int>(
        query(QStringLiteral("PRAGMA user_version")).constFirst().integer(QStringLiteral("user_version")));
}

void Connection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is a number, never text.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool Connection::tableExists(const QString& table)
{
    return !query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"), {table}).isEmpty();
}

QStringList Connection::tableColumns(const QString& table)
{
    QStringList columns;
    for (const Row& row : query(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table))))
        columns.append(row.text(QStringLiteral("name")));
    return columns;
}

}  // namespace tessaly
