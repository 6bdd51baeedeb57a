/*
 * Checks that compareSqlValues gives a strict three-way order matching SQLite's ORDER BY with the
 * binary collation: null first, then numbers, then text, then blobs.
 */
#include "core/row.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

class SqlValueOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order of SQLite's ORDER BY with the binary collation.
    void valuesCompareAsSqliteOrdersThem()
    {
        struct Case {
            SqlValue lower;
            SqlValue higher;
        };
        // 9'007'199'254'740'992 is 2^53, and 2^53 + 1 has the same double value, so that row
        // passes only if integers are compared as integers.
        const Case cases[] = {
            {nullptr, qint64(-5)},
            {qint64(2), 2.5},
            {1.5, qint64(2)},
            {qint64(9'007'199'254'740'992), qint64(9'007'199'254'740'993)},
            {qint64(99), QStringLiteral("1")},
            {QStringLiteral("2026-01-02T10:00"), QStringLiteral("2026-01-02T10:00:00")},
            {QStringLiteral("2026-01-02"), QStringLiteral("2026-01-10")},
            {QStringLiteral("Z"), QStringLiteral("a")},
            // Beyond U+FFFF (UTF-16 surrogates) sorts above U+E000..U+FFFF, as in UTF-8.
            {QStringLiteral("\uFFFD"), QString::fromUcs4(U"\U0001F600")},
            {QStringLiteral("zzz"), QByteArray("\x00", 1)},
            {QByteArray("ab"), QByteArray("b")},
        };
        // Each pair is checked both ways and against itself, so the sign must flip and equal
        // values must give exactly zero.
        for (const Case& c : cases) {
            QVERIFY(compareSqlValues(c.lower, c.higher) < 0);
            QVERIFY(compareSqlValues(c.higher, c.lower) > 0);
            QCOMPARE(compareSqlValues(c.lower, c.lower), 0);
        }
        // An integer and a real of the same value compare equal, so the two numeric kinds share
        // one scale.
        QCOMPARE(compareSqlValues(qint64(2), 2.0), 0);
    }
};

TESSALY_TEST(SqlValueOrderTest)
#include "sql_value_order_test.moc"
