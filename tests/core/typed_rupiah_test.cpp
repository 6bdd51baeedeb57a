/*
 * Checks parseTypedRupiah against amount forms a cashier may type. Each QTest data row pairs a
 * text with the expected optional amount, where an empty optional means the text is refused.
 */
#include "core/typed_rupiah.h"
#include "support/test_registry.h"

#include <QTest>

#include <optional>

using namespace tessaly;

// QTest columns and QFETCH need std::optional<qint64> registered as a metatype before it can be
// stored in a row.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TypedRupiahTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTypedAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<qint64>>("amount");
        const std::optional<qint64> none;
        QTest::newRow("plain digits") << "2500" << std::optional<qint64>(2500);
        QTest::newRow("prefix and dots") << "Rp 15.000" << std::optional<qint64>(15000);
        // The prefix matches in any letter case and needs no blank after it.
        QTest::newRow("prefix any case, no blank") << "rP25.000" << std::optional<qint64>(25000);
        QTest::newRow("commas in threes") << "1,250,000" << std::optional<qint64>(1250000);
        QTest::newRow("blanks around") << "  Rp  7.500 " << std::optional<qint64>(7500);
        // The sign may stand before or after the prefix, but the two-signs row shows that only one
        // sign is allowed.
        QTest::newRow("minus before the prefix") << "-Rp 5.000" << std::optional<qint64>(-5000);
        QTest::newRow("minus after the prefix") << "Rp -5" << std::optional<qint64>(-5);
        QTest::newRow("plus sign") << "+40" << std::optional<qint64>(40);
        QTest::newRow("zero") << "0" << std::optional<qint64>(0);
        QTest::newRow("ten trillion") << "10.000.000.000.000" << std::optional<qint64>(10'000'000'000'000);
        QTest::newRow("minus ten trillion") << "-10000000000000" << std::optional<qint64>(-10'000'000'000'000);
        QTest::newRow("decimal comma") << "10,5" << none;
        QTest::newRow("cents") << "12,50" << none;
        // A dot followed by anything other than exactly three digits is not a group, so decimals
        // are refused.
        QTest::newRow("decimal point") << "12.5" << none;
        QTest::newRow("group of four") << "1.0000" << none;
        QTest::newRow("first group of four") << "1000.000" << none;
        QTest::newRow("mixed separators") << "1.000,000" << none;
        QTest::newRow("trailing separator") << "15." << none;
        QTest::newRow("blank inside") << "25 000" << none;
        QTest::newRow("two signs") << "-Rp -5" << none;
        QTest::newRow("prefix alone") << "Rp" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("letters") << "15k" << none;
        QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0662") << none;
        // One past ten trillion is refused while ten trillion itself is accepted, so the bound is
        // inclusive.
        QTest::newRow("beyond ten trillion") << "10000000000001" << none;
        QTest::newRow("beyond any integer") << "99999999999999999999999" << none;
    }
    void readsTypedAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, amount);
        QCOMPARE(parseTypedRupiah(typed), amount);
    }
};

TESSALY_TEST(TypedRupiahTest)
#include "typed_rupiah_test.moc"
