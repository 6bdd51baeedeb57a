#include "core/row.h"
#include "support/test_registry.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tessaly;

Q_DECLARE_METATYPE(SqlValue)

namespace {

// The same value, bit for bit: a real's sign and NaN count, and a null text or blob is not an empty one.
bool identical(const SqlValue& a, const SqlValue& b)
{
    if (a.index() != b.index())
        return false;
    if (const auto* real = std::get_if<double>(&a))
        return std::memcmp(real, &std::get<double>(b), sizeof(double)) == 0;
    if (const auto* text = std::get_if<QString>(&a))
        return text->isNull() == std::get<QString>(b).isNull() && *text == std::get<QString>(b);
    if (const auto* blob = std::get_if<QByteArray>(&a))
        return blob->isNull() == std::get<QByteArray>(b).isNull() && *blob == std::get<QByteArray>(b);
    return a == b;
}

QString withRoomInFront()
{
    QString text = QStringLiteral("ko");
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
        Row row{{QStringLiteral("before"), qint64(1)}, {QStringLiteral("v"), value}};
        QVERIFY(identical(row.value(QStringLiteral("v")), value));
        QVERIFY(identical(row.valueAt(1), value));
        QVERIFY(identical(row.values().at(1), value));
        const Row copy = row;
        QVERIFY(identical(copy.value(QStringLiteral("v")), value));
        row.set(QStringLiteral("v"), value);
        QVERIFY(identical(row.value(QStringLiteral("v")), value));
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
        QVERIFY(Row({{QStringLiteral("note"), QString()}}) == Row({{QStringLiteral("note"), QStringLiteral("")}}));

        QVERIFY(Row({{QStringLiteral("price"), qint64(5000)}}) != Row({{QStringLiteral("price"), 5000.0}}));
        QVERIFY(Row({{QStringLiteral("name"), made}}) != Row({{QStringLiteral("name"), made + QLatin1Char('!')}}));
        QVERIFY(Row({{QStringLiteral("photo"), QByteArray("\x01", 1)}}) !=
                Row({{QStringLiteral("photo"), QByteArray()}}));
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

        name.append(QStringLiteral(" 1 kg"));
        QString read = row.text(QStringLiteral("name"));
        read[0] = QLatin1Char('g');
        row.set(QStringLiteral("stock"), QStringLiteral("habis"));

        QVERIFY(!copy.isSharedWith(row));
        QCOMPARE(row.value(QStringLiteral("id")), SqlValue(QStringLiteral("P-1")));
        QCOMPARE(row.text(QStringLiteral("name")), QStringLiteral("Gula Pasir"));
        QCOMPARE(row.text(QStringLiteral("stock")), QStringLiteral("habis"));
        QCOMPARE(copy.integer(QStringLiteral("stock")), qint64(7));
        QCOMPARE(copy.text(QStringLiteral("name")), QStringLiteral("Gula Pasir"));

        row.remove(QStringLiteral("id"));
        QCOMPARE(row.columns(), QStringList({QStringLiteral("name"), QStringLiteral("stock")}));
        QCOMPARE(copy.text(QStringLiteral("id")), QStringLiteral("P-1"));
    }
};

TESSALY_TEST(RowValuesTest)
#include "row_values_test.moc"
