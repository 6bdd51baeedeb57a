/*
 * Tests how Row stores and compares SQL values. Each storage class must read back bit for bit
 * through every accessor and through copies; equality must treat text by content but the storage
 * class as part of the value; copies share storage until one is changed; and rows viewed from
 * ColumnarRows, built by the local columnarRows helper, must read and change like ordinary rows.
 */
#include "core/row.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tessaly;

// Registers SqlValue so that QTest data columns can hold it.
Q_DECLARE_METATYPE(SqlValue)

namespace {

// The same value, bit for bit: a real's sign and NaN count, and a null text or blob is not an empty one.
bool identical(const SqlValue& a, const SqlValue& b)
{
    // The variant alternatives must match first, so an integer never equals a real.
    if (a.index() != b.index())
        return false;
    // memcmp instead of ==, because NaN never equals itself and -0.0 equals 0.0 under ==.
    if (const auto* real = std::get_if<double>(&a))
        return std::memcmp(real, &std::get<double>(b), sizeof(double)) == 0;
    // QString's == treats a null text as equal to an empty one, so nullness is compared
    // separately.
    if (const auto* text = std::get_if<QString>(&a))
        return text->isNull() == std::get<QString>(b).isNull() && *text == std::get<QString>(b);
    if (const auto* blob = std::get_if<QByteArray>(&a))
        return blob->isNull() == std::get<QByteArray>(b).isNull() && *blob == std::get<QByteArray>(b);
    // Only null and integer remain, and == is exact for both.
    return a == b;
}

// Rows held column by column, made from the values given per row; texts and blobs are handed over as bytes.
QExplicitlySharedDataPointer<const ColumnarRows> columnarRows(const QStringList& columns,
                                                              const QList<QList<SqlValue>>& rows)
{
    // The callback below captures these locals by reference, so it must not be called after
    // columnarRows returns.
    QList<QList<QByteArray>> bytes;
    for (const QList<SqlValue>& row : rows) {
        QList<QByteArray>& rowBytes = bytes.emplace_back();
        for (const SqlValue& value : row) {
            if (const auto* text = std::get_if<QString>(&value))
                rowBytes.append(text->toUtf8());
            else if (const auto* blob = std::get_if<QByteArray>(&value))
                rowBytes.append(*blob);
            else
                rowBytes.append(QByteArray());
        }
    }
    return QExplicitlySharedDataPointer<const ColumnarRows>(
        new ColumnarRows(columns, rows.size(), [&](qsizetype row, qsizetype column) {
            const SqlValue& value = rows.at(row).at(column);
            const QByteArray& valueBytes = bytes.at(row).at(column);
            // Alternatives 1 to 4 are integer, real, text and blob; null falls through to a
            // default CellView.
            switch (value.index()) {
                case 1:
                    return CellView{CellView::Kind::Integer, std::get<qint64>(value), 0, {}};
                case 2:
                    return CellView{CellView::Kind::Real, 0, std::get<double>(value), {}};
                case 3:
                    return CellView{CellView::Kind::Text, 0, 0, valueBytes};
                case 4:
                    return CellView{CellView::Kind::Blob, 0, 0, valueBytes};
                default:
                    return CellView{};
            }
        }));
}

QString withRoomInFront()
{
    QString text = QStringLiteral("ko");
    // Builds "tako" by prepending, which can leave room before the characters in the text's
    // storage.
    text.prepend(QStringLiteral("ta"));
    return text;
}

}  // namespace

class RowValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyStorageClassReadsBackAsStored_data()
    {
        QTest::addColumn<SqlValue>("value");
        QTest::newRow("null") << SqlValue(nullptr);
        QTest::newRow("integer") << SqlValue(qint64(42));
        QTest::newRow("smallest integer") << SqlValue(std::numeric_limits<qint64>::min());
        QTest::newRow("largest integer") << SqlValue(std::numeric_limits<qint64>::max());
        QTest::newRow("real") << SqlValue(12500.5);
        QTest::newRow("negative zero") << SqlValue(-0.0);
        QTest::newRow("NaN") << SqlValue(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("infinity") << SqlValue(-std::numeric_limits<double>::infinity());
        QTest::newRow("null text") << SqlValue(QString());
        QTest::newRow("empty text") << SqlValue(QStringLiteral(""));
        QTest::newRow("literal text") << SqlValue(QStringLiteral("Tunai"));
        QTest::newRow("made text") << SqlValue(QString::fromUtf8("Kopi Susu Gula Aren 250 ml — ½ harga 😀"));
        QTest::newRow("empty made text") << SqlValue(QString::fromUtf8("", 0));
        QTest::newRow("text after a prepend") << SqlValue(withRoomInFront());
        QTest::newRow("null blob") << SqlValue(QByteArray());
        QTest::newRow("empty blob") << SqlValue(QByteArray(""));
        QTest::newRow("blob") << SqlValue(QByteArray("\x00\xff\x01", 3));
    }

    void everyStorageClassReadsBackAsStored()
    {
        QFETCH(SqlValue, value);
        // A column is placed before "v", so valueAt(1) reads a position other than the first.
        Row row{{QStringLiteral("before"), qint64(1)}, {QStringLiteral("v"), value}};
        QVERIFY(identical(row.value(QStringLiteral("v")), value));
        QVERIFY(identical(row.valueAt(1), value));
        QVERIFY(identical(row.values().at(1), value));
        const Row copy = row;
        QVERIFY(identical(copy.value(QStringLiteral("v")), value));
        // Setting a value back over a copied row must still read back identically.
        row.set(QStringLiteral("v"), value);
        QVERIFY(identical(row.value(QStringLiteral("v")), value));
        // Only the SQL null alternative reads as null; a null QString or QByteArray does not.
        QCOMPARE(row.isNull(QStringLiteral("v")), std::holds_alternative<std::nullptr_t>(value));
    }

    // Rows compare by their values, however each text was made; the storage class is part of the value.
    void equalValuesCompareEqual()
    {
        const QString made = QString::fromUtf8("Teh Manis");
        const Row literal{{QStringLiteral("name"), QStringLiteral("Teh Manis")},
                          {QStringLiteral("price"), qint64(5000)},
                          {QStringLiteral("photo"), QByteArray("\x01\x02", 2)}};
        const Row fromUtf8(literal.columns(), {made, qint64(5000), QByteArray::fromHex("0102")});
        QCOMPARE(fromUtf8, literal);
        // Row equality goes by ==, so here a null text equals an empty one, unlike in identical().
        QVERIFY(Row({{QStringLiteral("note"), QString()}}) == Row({{QStringLiteral("note"), QStringLiteral("")}}));

        // Integer 5000 and real 5000.0 differ, because the storage class is part of the value.
        QVERIFY(Row({{QStringLiteral("price"), qint64(5000)}}) != Row({{QStringLiteral("price"), 5000.0}}));
        QVERIFY(Row({{QStringLiteral("name"), made}}) != Row({{QStringLiteral("name"), made + QLatin1Char('!')}}));
        QVERIFY(Row({{QStringLiteral("photo"), QByteArray("\x01", 1)}}) !=
                Row({{QStringLiteral("photo"), QByteArray()}}));
        // A null QString is still text, so it differs from an SQL null.
        QVERIFY(Row({{QStringLiteral("note"), QString()}}) != Row({{QStringLiteral("note"), nullptr}}));
    }

    // Rows share their texts with one another and with the strings they were made from; a change reaches no other.
    void aChangedValueChangesNoNeighbourNorCopy()
    {
        QString name = QString::fromUtf8("Gula Pasir");
        Row row{{QStringLiteral("id"), QStringLiteral("P-1")},
                {QStringLiteral("name"), name},
                {QStringLiteral("stock"), qint64(7)}};
        const Row copy = row;
        QVERIFY(copy.isSharedWith(row));

        // Appending to the source string must not reach the text the row holds.
        name.append(QStringLiteral(" 1 kg"));
        QString read = row.text(QStringLiteral("name"));
        // Changing a read-out copy must not write back into the row.
        read[0] = QLatin1Char('g');
        // Giving stock a text changes its storage class in this row alone; the copy keeps 7.
        row.set(QStringLiteral("stock"), QStringLiteral("habis"));

        QVERIFY(!copy.isSharedWith(row));
        QCOMPARE(row.value(QStringLiteral("id")), SqlValue(QStringLiteral("P-1")));
        QCOMPARE(row.text(QStringLiteral("name")), QStringLiteral("Gula Pasir"));
        QCOMPARE(row.text(QStringLiteral("stock")), QStringLiteral("habis"));
        QCOMPARE(copy.integer(QStringLiteral("stock")), qint64(7));
        QCOMPARE(copy.text(QStringLiteral("name")), QStringLiteral("Gula Pasir"));

        // Removing a column keeps the others in order; the copy still has id.
        row.remove(QStringLiteral("id"));
        QCOMPARE(row.columns(), QStringList({QStringLiteral("name"), QStringLiteral("stock")}));
        QCOMPARE(copy.text(QStringLiteral("id")), QStringLiteral("P-1"));
    }

    // Each column is held in the form its values allow (repeats once, numbers in 32 or 64 bits, texts as UTF-8,
    // varied values of mixed kinds each once): every value reads back as it was, an empty text as empty, not null.
    void rowsHeldColumnByColumnReadAsStored()
    {
        const QStringList columns{"repeated", "text", "small", "large", "real", "mixed"};
        QList<QList<SqlValue>> values;
        // 200 rows: "repeated" holds only two values, "small" fits in 32 bits, "large" needs 64
        // (row 0 is the smallest qint64, the others i << 40), row 0 of "real" is -0.0, and row 7
        // of "text" is empty.
        for (qint64 i = 0; i < 200; ++i) {
            // The mixed column cycles by i % 4: row 4 is null, row 5 the integer 5, row 6 the text
            // "m-6", row 7 the blob "7".
            const SqlValue mixed = i % 4 == 0   ? SqlValue(nullptr)
                                   : i % 4 == 1 ? SqlValue(i)
                                   : i % 4 == 2 ? SqlValue(QStringLiteral("m-%1").arg(i))
                                                : SqlValue(QByteArray::number(i));
            // Rows 0, 3, 6 and so on get "Tunai"; all others get "QRIS".
            values.append({i % 3 == 0 ? SqlValue(QStringLiteral("Tunai")) : SqlValue(QStringLiteral("QRIS")),
                           i == 7 ? SqlValue(QStringLiteral("")) : SqlValue(QStringLiteral("Kopi ½ ü %1").arg(i)),
                           SqlValue(-1000 * i), SqlValue(i == 0 ? std::numeric_limits<qint64>::min() : i << 40),
                           SqlValue(i == 0 ? -0.0 : i * 0.25), mixed});
        }
        const auto held = columnarRows(columns, values);
        for (qsizetype i = 0; i < values.size(); ++i) {
            // A view of row i of the held columns.
            const Row row = Row::inColumns(held, i);
            QCOMPARE(row.columns(), columns);
            for (qsizetype place = 0; place < columns.size(); ++place) {
                QVERIFY2(identical(row.valueAt(place), values.at(i).at(place)),
                         qPrintable(QStringLiteral("row %1, %2").arg(i).arg(columns.at(place))));
                QCOMPARE(row.isNull(columns.at(place)), std::holds_alternative<std::nullptr_t>(values.at(i).at(place)));
            }
        }
        // Row 7's empty text must stay empty rather than read as null.
        QVERIFY(!Row::inColumns(held, 7).text(QStringLiteral("text")).isNull());
    }

    // A row held column by column equals a row of cells with its values, is shared by its copies, and once changed
    // has values of its own that reach no other row.
    void aRowHeldColumnByColumnChangesAlone()
    {
        const QStringList columns{"id", "stock"};
        QList<QList<SqlValue>> values;
        for (qint64 i = 0; i < 100; ++i)
            values.append({QStringLiteral("P-%1").arg(i), i});
        const auto held = columnarRows(columns, values);
        Row row = Row::inColumns(held, 5);
        const Row copy = row;
        QVERIFY(copy.isSharedWith(row));
        // Views of different rows of the same columns share nothing.
        QVERIFY(!Row::inColumns(held, 6).isSharedWith(row));
        QCOMPARE(row, Row(columns, {QStringLiteral("P-5"), qint64(5)}));
        // An integer stock never equals a real one.
        QVERIFY(row != Row(columns, {QStringLiteral("P-5"), 5.0}));

        row.set(QStringLiteral("stock"), QStringLiteral("habis"));
        // A new column is appended at the end, holding null.
        row.set(QStringLiteral("note"), nullptr);
        QVERIFY(!copy.isSharedWith(row));
        QCOMPARE(row,
                 Row(QStringList{"id", "stock", "note"}, {QStringLiteral("P-5"), QStringLiteral("habis"), nullptr}));
        QCOMPARE(copy.integer(QStringLiteral("stock")), qint64(5));
        // A fresh view of row 5 still reads 5, because changes to a view leave the held columns
        // untouched.
        QCOMPARE(Row::inColumns(held, 5).integer(QStringLiteral("stock")), qint64(5));

        Row removed = Row::inColumns(held, 9);
        removed.remove(QStringLiteral("id"));
        // After the removal only stock remains, while other views of row 9 keep id.
        QCOMPARE(removed, Row(QStringList{"stock"}, {qint64(9)}));
        QCOMPARE(Row::inColumns(held, 9).text(QStringLiteral("id")), QStringLiteral("P-9"));
    }
};

TESSALY_TEST(RowValuesTest)
#include "row_values_test.moc"
