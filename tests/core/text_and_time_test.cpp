/*
 * Pins down the text and time helpers: shortest round-trip decimals, half-away-from-zero rounding,
 * rupiah writing and reading, comma-decimal quantities, and ISO-8601 in UTC or local time. It also
 * covers minute-level display of stored times, local day bounds and the text forms of errors.
 * Data-driven checks pair a _data slot, which fills named rows, with a slot that fetches each row
 * and compares the result of one call. Expected local times assume Asia/Jakarta, seven hours ahead
 * of UTC.
 */
#include "core/app_error.h"
#include "core/local_minute_text.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;
using namespace std::chrono;

class TextAndTimeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whole values keep a trailing .0, and plain notation runs through 1e20. Exponent form starts
    // at 1e21 and also covers small values such as 1e-7.
    void shortestDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("fraction") << 0.1 << "0.1";
        QTest::newRow("three decimals") << 1.005 << "1.005";
        // 0.1 + 0.2 is not the double nearest 0.3, so reading the text back to the same double
        // needs all seventeen digits.
        QTest::newRow("sum keeps its error") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large whole") << 1e20 << "100000000000000000000.0";
        QTest::newRow("huge") << 1e21 << "1e+21";
        QTest::newRow("tiny") << 1e-7 << "1e-7";
        QTest::newRow("negative") << -2.5 << "-2.5";
    }
    void shortestDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(tessaly::shortestDecimal(value), text);
    }

    // Ties move away from zero, not to even: 2.5 gives 3, −2.5 gives −3, and 1.5 × 3333, exactly
    // 4999.5, gives 5000.
    void roundsHalfAwayFromZero()
    {
        QCOMPARE(roundHalfAwayFromZero(2.5), 3);
        QCOMPARE(roundHalfAwayFromZero(-2.5), -3);
        QCOMPARE(roundHalfAwayFromZero(0.3335 * 1000), 334);
        QCOMPARE(roundHalfAwayFromZero(1.5 * 3333), 5000);
        QCOMPARE(roundToDecimals(1.23456, 3), 1.235);
    }

    // Dots group the digits in threes and the minus goes before Rp. The most negative qint64 has
    // no positive 64-bit counterpart, yet every digit of it must come out.
    void formatsRupiah()
    {
        QCOMPARE(formatRupiah(0), "Rp0");
        QCOMPARE(formatRupiah(999), "Rp999");
        QCOMPARE(formatRupiah(1500), "Rp1.500");
        QCOMPARE(formatRupiah(-1234567), "-Rp1.234.567");
        QCOMPARE(formatRupiah(std::numeric_limits<qint64>::min()), "-Rp9.223.372.036.854.775.808");
    }

    // Accepted forms are an optional Rp prefix, one sign, ASCII digits grouped in threes by dots
    // or by commas, blanks at either end, and a magnitude up to kRupiahAmountLimit inclusive.
    // Anything else gives an empty optional.
    void readsTypedRupiah_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<qint64>>("amount");
        const std::optional<qint64> none;
        QTest::newRow("plain digits") << "100000" << std::optional<qint64>(100'000);
        QTest::newRow("dot groups") << "100.000" << std::optional<qint64>(100'000);
        QTest::newRow("comma groups") << "1,250,000" << std::optional<qint64>(1'250'000);
        // Reading the output of formatRupiah must give the same amount back.
        QTest::newRow("as formatted") << formatRupiah(-1500) << std::optional<qint64>(-1500);
        QTest::newRow("prefix and blanks") << "  Rp 62.375 " << std::optional<qint64>(62'375);
        QTest::newRow("sign after prefix") << "Rp-1.000" << std::optional<qint64>(-1000);
        QTest::newRow("plus sign") << "+7" << std::optional<qint64>(7);
        QTest::newRow("at the limit") << "-10.000.000.000.000" << std::optional<qint64>(-kRupiahAmountLimit);
        QTest::newRow("letters for digits") << "5o.ooo" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("prefix only") << "Rp" << none;
        // A single digit after a comma cannot be a thousands group, so the text is refused rather
        // than read as 1.5.
        QTest::newRow("decimal comma") << "1,5" << none;
        QTest::newRow("cents") << "1.000,00" << none;
        QTest::newRow("mixed separators") << "1.000,000" << none;
        QTest::newRow("short group") << "10.00" << none;
        QTest::newRow("leading separator") << ".500" << none;
        QTest::newRow("two signs") << "-Rp-5" << none;
        QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0662") << none;
        QTest::newRow("beyond the limit") << "10.000.000.000.001" << none;
        // Text too long for 64 bits gives an empty result instead of wrapping around.
        QTest::newRow("beyond 64 bits") << "99999999999999999999999" << none;
    }
    void readsTypedRupiah()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, amount);
        QCOMPARE(parseTypedRupiah(typed), amount);
    }

    // parsePlainRupiah is the stricter reader: dot groups only, no sign, prefix or comma groups,
    // blanks only at the ends, and at most thirteen digits. So ten trillion, which
    // parseTypedRupiah accepts, is refused here.
    void readsPlainRupiah_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<qint64>>("amount");
        const std::optional<qint64> none;
        QTest::newRow("dot groups") << "1.500.000" << std::optional<qint64>(1'500'000);
        QTest::newRow("blanks around") << " 250000 " << std::optional<qint64>(250'000);
        QTest::newRow("thirteen digits") << "9.999.999.999.999" << std::optional<qint64>(9'999'999'999'999);
        QTest::newRow("fourteen digits") << "10.000.000.000.000" << none;
        QTest::newRow("decimal comma") << "12,5" << none;
        QTest::newRow("short group") << "1.50" << none;
        QTest::newRow("sign") << "-5" << none;
        QTest::newRow("prefix") << "Rp 5.000" << none;
        QTest::newRow("comma groups") << "1,500,000" << none;
        QTest::newRow("blank inside") << "1 500" << none;
        QTest::newRow("empty") << "" << none;
    }
    void readsPlainRupiah()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, amount);
        QCOMPARE(parsePlainRupiah(typed), amount);
    }

    // Quantities use a decimal comma with at most three places and no thousands grouping; trailing
    // zeros, and for whole values the comma too, are dropped. For example, 1.23456 rounds to
    // 1,235.
    void writesQuantities_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("three decimals") << 0.125 << "0,125";
        QTest::newRow("whole") << 2.0 << "2";
        QTest::newRow("no thousands grouping") << 2500.75 << "2500,75";
        QTest::newRow("half") << 1.5 << "1,5";
        QTest::newRow("rounded to three decimals") << 1.23456 << "1,235";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -1.25 << "-1,25";
        QTest::newRow("round thousand") << 1000.0 << "1000";
    }
    void writesQuantities()
    {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        QCOMPARE(quantityText(quantity), text);
    }

    // Fractions always show at least milliseconds and widen to microseconds only when the
    // sub-millisecond part is non-zero, as the 123456 and 120 rows show.
    void writesIsoForms()
    {
        // 2024-05-01 07:30:00 UTC is 14:30 in Jakarta (tests run with TZ=Asia/Jakarta).
        const Timestamp instant = Timestamp(seconds(1714548600));
        QCOMPARE(toIsoUtc(instant), "2024-05-01T07:30:00.000Z");
        QCOMPARE(toIsoLocal(instant), "2024-05-01T14:30:00.000");
        QCOMPARE(toIsoUtc(instant + microseconds(123456)), "2024-05-01T07:30:00.123456Z");
        QCOMPARE(toIsoUtc(instant + milliseconds(120)), "2024-05-01T07:30:00.120Z");
        // One microsecond before the epoch floors to the previous second instead of truncating
        // toward zero.
        QCOMPARE(toIsoUtc(Timestamp(microseconds(-1))), "1969-12-31T23:59:59.999999Z");
        // Years outside four digits keep every digit and their sign.
        QCOMPARE(toIsoUtc(Timestamp(seconds(253402300800))), "10000-01-01T00:00:00.000Z");
        QCOMPARE(toIsoUtc(Timestamp(seconds(-62293449600))), "-005-01-01T00:00:00.000Z");
    }

    // An explicit Z or offset overrides zonelessAsUtc, so the offset row still moves 14:30+07:00
    // back to 07:30Z.
    void parsesIsoForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("zonelessAsUtc");
        QTest::addColumn<QString>("utc");
        QTest::newRow("local") << "2024-05-01T14:30:00.000" << false << "2024-05-01T07:30:00.000Z";
        QTest::newRow("zoneless central") << "2024-05-01T14:30:00" << true << "2024-05-01T14:30:00.000Z";
        QTest::newRow("zulu") << "2024-05-01T07:30:00.5Z" << false << "2024-05-01T07:30:00.500Z";
        QTest::newRow("offset") << "2024-05-01T14:30:00+07:00" << true << "2024-05-01T07:30:00.000Z";
        // A space in place of T and a time without seconds are both accepted. A bare date means
        // local midnight, which is 17:00 UTC on the day before.
        QTest::newRow("space, minutes") << "2024-05-01 14:30" << false << "2024-05-01T07:30:00.000Z";
        QTest::newRow("date only") << "2024-05-01" << false << "2024-04-30T17:00:00.000Z";
        // Digits past microseconds are cut, not rounded.
        QTest::newRow("nanoseconds cut") << "2024-05-01T07:30:00.1234567Z" << false << "2024-05-01T07:30:00.123456Z";
    }
    void parsesIsoForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, zonelessAsUtc);
        QFETCH(QString, utc);
        QCOMPARE(toIsoUtc(parseIso(text, zonelessAsUtc ? ZonelessAs::Utc : ZonelessAs::Local)), utc);
    }

    // Stored times show as local date and minute. 02:43:36Z becomes 09:43 with the seconds
    // dropped, 20:05Z moves to the next local day, and a dash passes through unchanged.
    void showsStoredTimesAsLocalMinutes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc before seven") << "2026-12-17T02:43:36.178987Z"
                                          << "2026-12-17 09:43";
        QTest::newRow("utc late evening") << "2026-12-17T20:05:00Z"
                                          << "2026-12-18 03:05";
        QTest::newRow("own offset") << "2026-12-17T09:43:00+07:00"
                                    << "2026-12-17 09:43";
        QTest::newRow("local") << "2026-12-17T09:43:10.000"
                               << "2026-12-17 09:43";
        QTest::newRow("no time") << "-"
                                 << "-";
    }
    void showsStoredTimesAsLocalMinutes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(localMinuteText(stored), shown);
    }

    // tryParseIso reports bad text as an empty optional, while parseIso throws FormatError.
    // Impossible dates such as 30 February fail instead of rolling over, and a slash-separated
    // date is refused.
    void refusesMalformedDates()
    {
        for (const char* text : {"", "2024-13-01", "2024-02-30", "yesterday", "2024-05-01T25:00"})
            QVERIFY2(!tryParseIso(QString::fromLatin1(text)).has_value(), text);
        QVERIFY_THROWS_EXCEPTION(FormatError, parseIso(QStringLiteral("01/05/2024")));
    }

    // The one-argument parseIso reads zoneless text as local time: read as UTC, this instant would
    // fall on 2 May in Jakarta. Its last millisecond stays on 1 May, and the day ends at the next
    // midnight.
    void dayRangesEndAtNextMidnight()
    {
        const Timestamp instant = parseIso(QStringLiteral("2024-05-01T23:59:59.999"));
        QCOMPARE(toIsoLocal(startOfLocalDay(instant)), "2024-05-01T00:00:00.000");
        QCOMPARE(toIsoLocal(startOfNextLocalDay(instant)), "2024-05-02T00:00:00.000");
    }

    // StateError's toString adds a Bad state: prefix that message() leaves out, while
    // ArgumentError's toString is the bare message. errorText returns the what() text of a
    // standard exception.
    void errorTextForms()
    {
        QCOMPARE(StateError(QStringLiteral("Stok habis")).toString(), "Bad state: Stok habis");
        QCOMPARE(ArgumentError(QStringLiteral("PIN salah")).toString(), "PIN salah");
        QCOMPARE(StateError(QStringLiteral("x")).message(), "x");
        QCOMPARE(errorText(std::runtime_error("boom")), "boom");
    }
};

TESSALY_TEST(TextAndTimeTest)
#include "text_and_time_test.moc"
