/*
 * Tests StatementCache, through which a Connection keeps prepared statements of row-producing and
 * row-changing SQL for reuse. It checks which texts are kept, that a repeated text reuses its
 * statement, that a reused statement starts without old bindings or an open read, that it follows
 * schema changes, that the cache stays within capacity by dropping the least recently used
 * statement, and that closing empties it. liveStatements counts the connection's prepared
 * statements straight from SQLite, so leaks or duplicates show beside the cache's own size.
 * onNewConnection gives each test a fresh file with table t and runs the body on the connection's
 * thread.
 */
#include "data/database/sqlite/statement_cache.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/sqlite_error.h"
#include "data/database/sqlite/statement.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace tessaly;
using tessaly::testing::awaitTask;

namespace {

// How many statements of the connection exist, and how many of them are in the middle of a run.
struct LiveStatements {
    int total = 0;
    int running = 0;
};

LiveStatements liveStatements(Connection& connection)
{
    LiveStatements live;
    // sqlite3_next_stmt walks every prepared statement on the handle, and sqlite3_stmt_busy is
    // true for one that has been stepped but not finished or reset.
    for (sqlite3_stmt* statement = sqlite3_next_stmt(connection.handle(), nullptr); statement;
         statement = sqlite3_next_stmt(connection.handle(), statement)) {
        ++live.total;
        live.running += sqlite3_stmt_busy(statement) ? 1 : 0;
    }
    return live;
}

}  // namespace

class StatementCacheTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    template <typename Body>
    void onNewConnection(const QString& name, Body body)
    {
        const auto connection = Connection::open(QDir(m_dir.path()).filePath(name));
        // body is captured by reference, so the task is awaited before onNewConnection returns.
        awaitTask(connection->run([&body](Connection& c) {
            c.executeScript(QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, v INTEGER)"));
            body(c);
        }));
    }

private Q_SLOTS:
    void keepsOnlyStatementsOfRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("kept");
        // Only SELECT, INSERT, WITH, UPDATE, DELETE and REPLACE are kept, ignoring case and
        // leading whitespace, and the keyword must stand as a whole word, as "SELECTION" shows.
        QTest::newRow("select") << "SELECT 1" << true;
        QTest::newRow("insert, indented") << "\n  insert INTO t VALUES (1, 2)" << true;
        QTest::newRow("with") << "WITH x AS (SELECT 1) SELECT * FROM x" << true;
        QTest::newRow("update") << "UPDATE t SET v = 1" << true;
        QTest::newRow("delete") << "DELETE FROM t" << true;
        QTest::newRow("replace") << "REPLACE INTO t VALUES (1, 2)" << true;
        QTest::newRow("pragma") << "PRAGMA table_info(t)" << false;
        QTest::newRow("schema") << "CREATE TABLE u (x)" << false;
        QTest::newRow("vacuum") << "VACUUM INTO ?1" << false;
        QTest::newRow("word that only begins alike") << "SELECTION" << false;
    }
    void keepsOnlyStatementsOfRows()
    {
        QFETCH(QString, sql);
        QFETCH(bool, kept);
        QCOMPARE(StatementCache::keeps(sql), kept);
    }

    // A text run again reuses its statement, and two runs of one text open at once each have their own.
    void reusesTheStatementOfARepeatedText()
    {
        onNewConnection(QStringLiteral("reuse.db"), [](Connection& c) {
            const QString insert = QStringLiteral("INSERT INTO t VALUES (?, ?)");
            for (int i = 0; i < 3; ++i)
                c.execute(insert, {QStringLiteral("k%1").arg(i), qint64(i)});
            // Three runs of one text leave a single cache entry and a single prepared statement.
            QCOMPARE(c.statementCache().size(), 1);
            QCOMPARE(liveStatements(c).total, 1);

            const QString select = QStringLiteral("SELECT v FROM t WHERE v >= ? ORDER BY v");
            {
                // outer stays mid-read while query runs the same text, which therefore needs a
                // second statement, and outer then goes on from 1 to 2; afterwards one statement
                // per text remains, for the insert and the select.
                Statement outer(c, select);
                outer.bind(1, qint64(1));
                QVERIFY(outer.step());
                QCOMPARE(c.query(select, {qint64(0)}).size(), 3);
                QCOMPARE(outer.integer(0), 1);
                QVERIFY(outer.step());
                QCOMPARE(outer.integer(0), 2);
            }
            QCOMPARE(c.statementCache().size(), 2);
            QCOMPARE(liveStatements(c).total, 2);
        });
    }

    // A kept statement starts afresh: no values of its last run, no read left open, and a failed run does not
    // spoil the next one.
    void aKeptStatementStartsAfresh()
    {
        onNewConnection(QStringLiteral("afresh.db"), [](Connection& c) {
            const QString insert = QStringLiteral("INSERT INTO t VALUES (?1, ?2)");
            c.execute(insert, {QStringLiteral("a"), qint64(1)});
            // The duplicate key fails, yet the next run with the same kept statement still inserts
            // and reports one changed row.
            QVERIFY_THROWS_EXCEPTION(SqliteError, c.execute(insert, {QStringLiteral("a"), qint64(2)}));
            QCOMPARE(c.execute(insert, {QStringLiteral("b"), qint64(3)}), 1);

            const QString select = QStringLiteral("SELECT k, v FROM t ORDER BY k");
            {
                // The statement is dropped after one step; running being 0 afterwards shows it was
                // reset when it went back to the cache.
                Statement partly(c, select);
                QVERIFY(partly.step());
            }
            QCOMPARE(liveStatements(c).running, 0);
            const QList<Row> rows = c.query(select);
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.first().text(QStringLiteral("k")), QStringLiteral("a"));

            {
                // 7 is bound and the statement dropped; the same text then reads NULL, so bindings
                // do not survive into the next use.
                Statement bound(c, QStringLiteral("SELECT ?1 AS x"));
                bound.bind(1, qint64(7));
                QVERIFY(bound.step());
            }
            Statement again(c, QStringLiteral("SELECT ?1 AS x"));
            QVERIFY(again.step());
            QVERIFY(again.isNull(0));
        });
    }

    // A statement prepared before the table changed reads the table as it is now.
    void aKeptStatementFollowsTheSchema()
    {
        onNewConnection(QStringLiteral("schema.db"), [](Connection& c) {
            const QString select = QStringLiteral("SELECT * FROM t");
            c.execute(QStringLiteral("INSERT INTO t VALUES ('a', 1)"));
            QCOMPARE(c.query(select).first().columns(), (QStringList{"k", "v"}));
            // After the ALTER the cached SELECT * returns the new column w with its default.
            c.executeScript(QStringLiteral("ALTER TABLE t ADD COLUMN w TEXT DEFAULT 'baru'"));
            QCOMPARE(c.query(select).first().columns(), (QStringList{"k", "v", "w"}));
            QCOMPARE(c.query(select).first().text(QStringLiteral("w")), QStringLiteral("baru"));
        });
    }

    // At most `capacity` statements are kept; the one used least recently goes first.
    void keepsAtMostItsCapacity()
    {
        onNewConnection(QStringLiteral("bound.db"), [](Connection& c) {
            const qsizetype capacity = c.statementCache().capacity();
            const auto text = [](qsizetype i) { return QStringLiteral("SELECT %1 AS n").arg(i); };
            // Fills the cache with texts 0 to capacity − 1, touches 0 again, then adds text
            // capacity, so text 1 is the least recently used one and is dropped.
            for (qsizetype i = 0; i < capacity; ++i)
                c.query(text(i));
            c.query(text(0));
            c.query(text(capacity));
            QCOMPARE(c.statementCache().size(), capacity);
            QCOMPARE(liveStatements(c).total, capacity);
            QVERIFY(c.statementCache().take(text(1)) == nullptr);
            for (const qsizetype i : {qsizetype(0), qsizetype(2), capacity}) {
                // take removes the statement from the cache and hands it over, so the test
                // finalises it itself.
                sqlite3_stmt* kept = c.statementCache().take(text(i));
                QVERIFY(kept != nullptr);
                sqlite3_finalize(kept);
            }
        });
    }

    void closingFinalisesTheKeptStatements()
    {
        const auto connection = Connection::open(QDir(m_dir.path()).filePath(QStringLiteral("close.db")));
        awaitTask(connection->run([](Connection& c) {
            c.query(QStringLiteral("SELECT 1 AS n"));
            QCOMPARE(c.statementCache().size(), 1);
            // Closing empties the cache as well as the connection.
            c.close();
            QCOMPARE(c.statementCache().size(), 0);
        }));
    }
};

TESSALY_TEST(StatementCacheTest)
#include "statement_cache_test.moc"
