/*
 * Tests the SQLite wrapper by running Connection, Statement, Transaction and quoteIdentifier
 * against real database files in a temporary directory. Each test opens a Connection by path and
 * sends a body to the connection's own thread with run. awaitTask then blocks until that body
 * finishes, so SQL runs off the test thread while results and exceptions come back to the caller.
 * Connections are shared per normalised path, so each test uses its own file name to keep its
 * state apart. Values are compared as SqlValue, which checks the storage class as well as the
 * content.
 */
#include "core/app_error.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/sql_identifier.h"
#include "data/database/sqlite/sqlite_error.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <vector>

#include <sqlite3.h>

using namespace tessaly;
using tessaly::testing::awaitTask;

namespace {

// Runs a body on the connection's thread and waits for it.
template <typename Body>
auto onThread(const std::shared_ptr<Connection>& connection, Body body)
{
    // Blocks until the task ends and gives back the body's return value; an exception thrown in
    // the body comes out here, as the last check of errorsCarrySqliteMessage relies on.
    return awaitTask(connection->run(std::move(body)));
}

}  // namespace

class SqliteWrapperTest : public QObject {
    Q_OBJECT

private:
    // Holds every database file of these tests; each test picks a distinct name inside it.
    QTemporaryDir m_dir;

    QString filePath(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private Q_SLOTS:
    // "sub/../shared.db" names the same file as "shared.db", so open must return the very same
    // object; "other.db" must get a different one.
    void oneConnectionPerNormalisedPath()
    {
        const auto first = Connection::open(filePath(QStringLiteral("shared.db")));
        // The sub directory is created so that the path through it refers to an existing
        // directory.
        QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
        const auto second = Connection::open(filePath(QStringLiteral("sub/../shared.db")));
        QCOMPARE(second.get(), first.get());
        QVERIFY(Connection::open(filePath(QStringLiteral("other.db"))) != first);

        // Both pointers share one object, so closing through first leaves second closed too; a
        // later open of the path builds a new Connection instead of reviving the closed one.
        first->close();
        QVERIFY(!second->isOpen());
        const auto reopened = Connection::open(filePath(QStringLiteral("shared.db")));
        QVERIFY(reopened != first);
        QVERIFY(reopened->isOpen());

        // A closed connection refuses further work instead of touching a dead handle.
        QVERIFY_THROWS_EXCEPTION(StateError, onThread(first, [](Connection& c) { return c.userVersion(); }));
    }

    // Eight bodies are queued before any is awaited; running counts the bodies active at once, so
    // any concurrency raises overlaps, and the 2 ms sleep widens the window in which that would
    // show.
    void bodiesRunOneAtATimeOnOneThread()
    {
        const auto connection = Connection::open(filePath(QStringLiteral("thread.db")));
        QSet<QThread*> threads;
        int running = 0;
        int overlaps = 0;
        std::vector<QCoro::Task<int>> tasks;
        for (int i = 0; i < 8; ++i) {
            // The body captures locals by reference, so every task is awaited before the function
            // returns.
            tasks.push_back(connection->run([&, i](Connection&) {
                overlaps += running++ > 0 ? 1 : 0;
                threads.insert(QThread::currentThread());
                QThread::msleep(2);
                --running;
                return i;
            }));
        }
        // Awaiting in queue order and comparing with i checks that each task yields its own body's
        // result.
        for (int i = 0; i < int(tasks.size()); ++i)
            QCOMPARE(awaitTask(std::move(tasks[i])), i);
        QCOMPARE(overlaps, 0);
        QCOMPARE(threads.size(), 1);
        // The single worker thread is not the test thread.
        QVERIFY(!threads.contains(QThread::currentThread()));
    }

    // Columns are declared z, a, m, b, n, which is not alphabetical, so the expected list checks
    // declaration order; the first row binds an integer, a real, an integer into a REAL column,
    // non-ASCII text and a blob starting with a zero byte.
    void valuesKeepTheirStorageClassAndColumnOrder()
    {
        const auto connection = Connection::open(filePath(QStringLiteral("values.db")));
        const QList<Row> rows = onThread(connection, [](Connection& c) {
            c.executeScript(QStringLiteral("CREATE TABLE t (z, a, m REAL, b, n)"));
            c.execute(QStringLiteral("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)"),
                      {qint64(7), 2.5, qint64(3), QStringLiteral("teks ü"), QByteArray("\x00\x01", 2)});
            // nullptr binds SQL NULL; the literal '' is an empty text, which reads back as an
            // empty QString rather than as null.
            c.execute(QStringLiteral("INSERT INTO t VALUES (NULL, 10.0, 1.5, '', ?1)"), {nullptr});
            return c.query(QStringLiteral("SELECT * FROM t ORDER BY rowid"));
        });
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].columns(), (QStringList{"z", "a", "m", "b", "n"}));
        QCOMPARE(rows[0].value("z"), SqlValue(qint64(7)));
        QCOMPARE(rows[0].value("a"), SqlValue(2.5));
        // A REAL column stores a whole number as a real: the storage class decides, not the declared type.
        QCOMPARE(rows[0].value("m"), SqlValue(3.0));
        QCOMPARE(rows[0].value("b"), SqlValue(QStringLiteral("teks ü")));
        // The two-byte blob comes back whole, leading zero byte included.
        QCOMPARE(rows[0].value("n"), SqlValue(QByteArray("\x00\x01", 2)));
        QVERIFY(rows[1].isNull("z"));
        QCOMPARE(rows[1].value("a"), SqlValue(10.0));
        QCOMPARE(rows[1].value("b"), SqlValue(QString()));
        QVERIFY(rows[1].isNull("n"));
    }

    // Long results are made a block at a time on other threads: across the blocks they keep their order, every
    // value and its storage class, and a repeated name keeps its first place and its last value.
    void longResultsKeepTheirOrderAndValues()
    {
        // The recursive CTE makes rows 1 to 10000; t appears twice, first as text and last as i,
        // and the checks expect t in second place holding i.
        const auto connection = Connection::open(filePath(QStringLiteral("long.db")));
        constexpr qint64 kRows = 10'000;
        QList<qint64> leading;
        const QList<Row> rows = onThread(connection, [&leading](Connection& c) {
            Statement statement(
                c, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "SELECT -i AS lead, CASE WHEN i % 3 = 0 THEN 'sama' ELSE 'teks-' || i END AS t, "
                                  "CASE WHEN i % 5 = 0 THEN NULL ELSE i * 0.5 END AS r, 'ü' || (i % 2) AS u, "
                                  "x'00ff' AS b, i AS t FROM n"));
            // The single ? is parameter 1.
            statement.bind(1, qint64(kRows));
            // The expected column list lacks lead, so each Row is built from column 1 onward,
            // while the callback reads column 0 from the statement once per row, in row order.
            return statement.remainingRows(1, [&] { leading.append(statement.integer(0)); });
        });
        QCOMPARE(rows.size(), kRows);
        QCOMPARE(leading.size(), kRows);
        for (qint64 i = 1; i <= kRows; ++i) {
            const Row& row = rows.at(i - 1);
            QCOMPARE(leading.at(i - 1), -i);
            QCOMPARE(row.columns(), (QStringList{"t", "r", "u", "b"}));
            QCOMPARE(row.value("t"), SqlValue(i));
            // Every fifth row has a NULL r and the others a real, for example i = 3 gives 1.5 and
            // i = 5 gives NULL.
            QCOMPARE(row.value("r"), i % 5 == 0 ? SqlValue(nullptr) : SqlValue(i * 0.5));
            QCOMPARE(row.value("u"), SqlValue(QStringLiteral("ü%1").arg(i % 2)));
            // x'00ff' is the two bytes 0x00 and 0xff.
            QCOMPARE(row.value("b"), SqlValue(QByteArray("\x00\xff", 2)));
        }
    }

    void longResultsBecomeRecordsInOrder_data()
    {
        QTest::addColumn<qint64>("count");
        // Zero rows, one row, and enough rows to span several blocks.
        QTest::newRow("none") << qint64(0);
        QTest::newRow("one") << qint64(1);
        QTest::newRow("over several blocks") << qint64(10'000);
    }

    void longResultsBecomeRecordsInOrder()
    {
        QFETCH(qint64, count);
        const auto connection = Connection::open(filePath(QStringLiteral("records.db")));
        const QList<QString> records = onThread(connection, [count](Connection& c) {
            // The anonymous ? takes number 1, so ?1 names the same parameter and one bind sets
            // both; with count 0 the CTE still yields i = 1, and only the WHERE i <= 0 filter
            // leaves no records.
            Statement statement(
                c, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "SELECT i, 'teks-' || i AS t FROM n WHERE i <= ?1"));
            statement.bind(1, count);
            // Unary plus converts the captureless lambda into a plain function pointer.
            return statement.remainingRecords(+[](const Row& row) { return row.text(QStringLiteral("t")); });
        });
        QCOMPARE(records.size(), count);
        for (qint64 i = 1; i <= count; ++i)
            QCOMPARE(records.at(i - 1), QStringLiteral("teks-%1").arg(i));
    }

    void repeatedTextsReadEqualAndStayIndependent_data()
    {
        QTest::addColumn<QString>("text");
        // Whether repeats out of turn share one buffer (short texts); the others are only equal.
        QTest::addColumn<bool>("madeOnce");
        // Short texts, ASCII or not, are expected to share storage; long and empty ones are only
        // compared for equality.
        QTest::newRow("short code") << QStringLiteral("Tunai") << true;
        QTest::newRow("short, not ASCII") << QStringLiteral("Kartu ü") << true;
        QTest::newRow("long") << QStringLiteral("Catatan panjang yang tidak pendek lagi") << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
    }

    // A text repeats in its column out of turn (every other row) and in another column of every row: each read
    // gives the same value, and changing one row's value, or a text read from it, changes no other row.
    void repeatedTextsReadEqualAndStayIndependent()
    {
        QFETCH(QString, text);
        QFETCH(bool, madeOnce);
        const auto connection = Connection::open(filePath(QStringLiteral("repeats.db")));
        const QList<Row> rows = onThread(connection, [text](Connection& c) {
            // Rows with even i, at indexes 1, 3 and 5, put the parameter in t, and the others put
            // 'lain i'; u holds the parameter in every row.
            return c.query(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6) "
                                          "SELECT CASE WHEN i % 2 = 0 THEN ?1 ELSE 'lain ' || i END AS t, ?1 AS u "
                                          "FROM n"),
                           {text});
        });
        QCOMPARE(rows.size(), 6);
        for (qsizetype i = 1; i < rows.size(); i += 2) {
            QCOMPARE(rows[i].value("t"), SqlValue(text));
            QCOMPARE(rows[i].value("u"), SqlValue(text));
            // Even for the empty text the QString read from t is empty but not null.
            QVERIFY(!rows[i].text("t").isNull());
        }
        // Returns the address of the string's characters, so shared storage can be detected by
        // comparing pointers.
        const auto buffer = [](const Row& row, const char* column) {
            return std::get<QString>(row.value(column)).constData();
        };
        if (madeOnce) {
            // Equal addresses mean one buffer across rows 1 and 5, and across columns t and u of
            // row 1.
            QCOMPARE(buffer(rows[1], "t"), buffer(rows[5], "t"));
            QCOMPARE(buffer(rows[1], "t"), buffer(rows[1], "u"));
        }

        // Changes a copy of row 3 and an appended copy of row 5's u; the loop below checks that no
        // original row saw either change.
        Row changed = rows[3];
        changed.set(QStringLiteral("t"), QStringLiteral("Diubah"));
        QString edited = rows[5].text(QStringLiteral("u"));
        edited.append(QLatin1Char('!'));
        QCOMPARE(changed.value("t"), SqlValue(QStringLiteral("Diubah")));
        QCOMPARE(changed.value("u"), SqlValue(text));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].value("u"), SqlValue(text));
            // t equals the parameter exactly at odd indexes, so row 3 still holds it despite
            // changed.set.
            QCOMPARE(rows[i].value("t") == SqlValue(text), i % 2 == 1);
        }
    }

    void statementBindsByNameAndReadsTypedColumns()
    {
        const auto connection = Connection::open(filePath(QStringLiteral("named.db")));
        onThread(connection, [](Connection& c) {
            c.executeScript(QStringLiteral("CREATE TABLE p (id TEXT PRIMARY KEY, qty REAL, price INTEGER)"));
            // Named parameters are bound by their name including the colon.
            Statement insert(c, QStringLiteral("INSERT INTO p VALUES (:id, :qty, :price)"));
            for (int i = 1; i <= 3; ++i) {
                insert.bind(QStringLiteral(":id"), QStringLiteral("SKU-%1").arg(i));
                insert.bind(QStringLiteral(":qty"), i * 1.5);
                insert.bind(QStringLiteral(":price"), qint64(i * 1000));
                // An INSERT yields no row, so step returns false; reset lets the next pass rebind
                // and run again.
                QVERIFY(!insert.step());
                insert.reset();
            }
            // A name that is not in the SQL throws ArgumentError.
            QVERIFY_THROWS_EXCEPTION(ArgumentError, insert.bind(QStringLiteral(":missing"), nullptr));

            Statement select(c, QStringLiteral("SELECT id, qty, price FROM p WHERE price >= ?1 ORDER BY id"));
            // price >= 2000 matches SKU-2 and SKU-3, so two steps give a row and the third does
            // not; the qty of SKU-2 is 2 × 1.5 = 3.0.
            select.bind(1, qint64(2000));
            QVERIFY(select.step());
            QCOMPARE(select.text(0), QStringLiteral("SKU-2"));
            QCOMPARE(select.real(1), 3.0);
            QCOMPARE(select.integer(2), 2000);
            QCOMPARE(select.columnName(2), QStringLiteral("price"));
            QVERIFY(select.step());
            QVERIFY(!select.step());
        });
    }

    // UTF-8 bytes bound as text read back as the same text, never as a blob; an empty or null array is the empty
    // text, not NULL.
    void utf8BytesBindAsText()
    {
        const auto connection = Connection::open(filePath(QStringLiteral("utf8.db")));
        const QList<Row> rows = onThread(connection, [](Connection& c) {
            // The column is NOT NULL and the steps are unchecked, so getting three rows back shows
            // that no array was bound as NULL.
            c.executeScript(QStringLiteral("CREATE TABLE t (v TEXT NOT NULL)"));
            Statement insert(c, QStringLiteral("INSERT INTO t VALUES (?1)"));
            for (const QByteArray& bytes : {QStringLiteral("teks ü").toUtf8(), QByteArray(""), QByteArray()}) {
                insert.bindUtf8(1, bytes);
                insert.step();
                insert.reset();
            }
            return c.query(QStringLiteral("SELECT v, typeof(v) AS kind FROM t ORDER BY rowid"));
        });
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].value("v"), SqlValue(QStringLiteral("teks ü")));
        for (const Row& row : rows)
            QCOMPARE(row.value("kind"), SqlValue(QStringLiteral("text")));
        // The null QByteArray reads back as an empty QString.
        QCOMPARE(rows[2].value("v"), SqlValue(QString()));
    }

    void errorsCarrySqliteMessage()
    {
        const auto connection = Connection::open(filePath(QStringLiteral("errors.db")));
        onThread(connection, [](Connection& c) {
            c.executeScript(QStringLiteral("CREATE TABLE u (k TEXT PRIMARY KEY, v TEXT NOT NULL)"));
            c.execute(QStringLiteral("INSERT INTO u VALUES ('a', 'x')"));
            try {
                c.execute(QStringLiteral("INSERT INTO u VALUES ('a', 'y')"));
                QFAIL("duplicate key accepted");
            } catch (const SqliteError& error) {
                // The message is SQLite's own text, and resultCode gives the extended code for a
                // primary key violation.
                QCOMPARE(error.message(), QStringLiteral("UNIQUE constraint failed: u.k"));
                QCOMPARE(error.resultCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
            }
            try {
                c.query(QStringLiteral("SELEC 1"));
                QFAIL("syntax error accepted");
            } catch (const SqliteError& error) {
                QVERIFY(error.message().contains(QStringLiteral("syntax error")));
            }
            // executeScript also raises SqliteError, here for the NOT NULL column.
            QVERIFY_THROWS_EXCEPTION(SqliteError, c.executeScript(QStringLiteral("INSERT INTO u VALUES ('b', NULL)")));
            // Only one statement per Statement; and as many values as parameters.
            QVERIFY_THROWS_EXCEPTION(ArgumentError, c.execute(QStringLiteral("DELETE FROM u; DELETE FROM u")));
            // The SQL has one parameter but no values are passed.
            QVERIFY_THROWS_EXCEPTION(ArgumentError, c.execute(QStringLiteral("DELETE FROM u WHERE k = ?1")));
            // Only row 'a' remains: the failed insert changed nothing and the refused DELETEs
            // never ran.
            QCOMPARE(c.query(QStringLiteral("SELECT count(*) AS n FROM u")).constFirst().integer("n"), 1);
        });
        // The exception of a body reaches the awaiting caller unchanged.
        QVERIFY_THROWS_EXCEPTION(
            SqliteError, onThread(connection, [](Connection& c) { c.query(QStringLiteral("SELECT * FROM missing")); }));
    }

    // Of the inserts 1, 2 and 4, only 4 is committed: 1 leaves its scope without commit, and 2 is
    // undone when the failing insert skips commit, so the count is 1.
    void transactionRollsBackUnlessCommitted()
    {
        const auto connection = Connection::open(filePath(QStringLiteral("tx.db")));
        qint64 count = -1;
        onThread(connection, [&count](Connection& c) {
            c.executeScript(QStringLiteral("CREATE TABLE t (v INTEGER)"));
            {
                Transaction transaction(c);
                c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
                QVERIFY(c.inTransaction());
            }
            QVERIFY(!c.inTransaction());
            try {
                Transaction transaction(c, Transaction::Mode::Exclusive);
                c.execute(QStringLiteral("INSERT INTO t VALUES (2)"));
                // The missing table throws before commit, and the transaction goes out of scope
                // uncommitted while the exception is caught just below.
                c.execute(QStringLiteral("INSERT INTO nowhere VALUES (3)"));
                transaction.commit();
            } catch (const SqliteError&) {
            }
            {
                Transaction transaction(c);
                c.execute(QStringLiteral("INSERT INTO t VALUES (4)"));
                transaction.commit();
            }
            count = c.query(QStringLiteral("SELECT count(*) AS n FROM t")).constFirst().integer("n");
        });
        QCOMPARE(count, 1);
    }

#ifdef QT_NO_DEBUG
    // Built only when QT_NO_DEBUG is defined; opening a second Transaction while one is open
    // throws StateError.
    void nestedTransactionIsRefused()
    {
        const auto connection = Connection::open(filePath(QStringLiteral("nested.db")));
        onThread(connection, [](Connection& c) {
            Transaction outer(c);
            QVERIFY_THROWS_EXCEPTION(StateError, Transaction{c});
        });
    }
#endif

    void identifiersAreQuoted()
    {
        QCOMPARE(quoteIdentifier(QStringLiteral("products")), QStringLiteral("\"products\""));
        // An embedded double quote is doubled inside the quotes.
        QCOMPARE(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
        const auto connection = Connection::open(filePath(QStringLiteral("quoted.db")));
        const QStringList columns = onThread(connection, [](Connection& c) {
            c.executeScript(QStringLiteral("CREATE TABLE \"odd\"\"name\" (x, \"y z\")"));
            // tableColumns takes the bare name, embedded quote and all.
            return c.tableColumns(QStringLiteral("odd\"name"));
        });
        QCOMPARE(columns, (QStringList{"x", "y z"}));
    }
};

TESSALY_TEST(SqliteWrapperTest)
#include "sqlite_wrapper_test.moc"
