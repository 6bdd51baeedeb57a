/*
 * Tests the JSON parser's refusals and its text check: parseJson must describe, in Indonesian,
 * empty, truncated, malformed and too deeply nested input, must accept nesting up to kMaxJsonDepth
 * without counting brackets inside strings, and isJsonText must tell JSON bodies from HTML pages,
 * truncated objects and plain words.
 */
#include "core/app_error.h"
#include "core/json.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;

namespace {

QByteArray nestedLists(int depth)
{
    // For example, depth 3 gives "[[[]]]".
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

QString parseRefusal(const QByteArray& text)
{
    // Returns "(parsed)" when nothing is thrown, so a text that wrongly parses fails the
    // comparison instead of escaping the test.
    try {
        parseJson(text);
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("(parsed)");
}

}  // namespace

class JsonParsingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusalsSayWhatIsWrongInIndonesian_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no byte") << QByteArray() << "JSON tidak valid: datanya kosong";
        QTest::newRow("blanks only") << QByteArray(" \r\n\t") << "JSON tidak valid: datanya kosong";
        QTest::newRow("cut after a key") << QByteArray("{\"format\":")
                                         << "JSON tidak valid: datanya terpotong sebelum selesai";
        QTest::newRow("cut inside a text")
            << QByteArray("[\"abc") << "JSON tidak valid: datanya terpotong sebelum selesai";
        // Byte positions count from 1: "<" is the first byte, and 0xff is the second, after the
        // opening quote.
        QTest::newRow("an HTML page") << QByteArray("<html>") << "JSON tidak valid: datanya rusak pada byte ke-1";
        QTest::newRow("malformed UTF-8") << QByteArray("\"\xff\"") << "JSON tidak valid: datanya rusak pada byte ke-2";
        // One level past the 64 that the message names.
        QTest::newRow("65 levels") << nestedLists(65) << "JSON tidak valid: susunannya bertingkat lebih dari 64 lapis";
        // Builds "[" followed by 100,000 unclosed {"a": levels; the expected depth message rather
        // than the truncation message shows that the depth is refused before the end of the text
        // is reached.
        QTest::newRow("100,000 levels of one member")
            << QByteArray("[") + QByteArray(100'000, '{').replace("{", "{\"a\":")
            << "JSON tidak valid: susunannya bertingkat lebih dari 64 lapis";
    }

    void refusalsSayWhatIsWrongInIndonesian()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QCOMPARE(parseRefusal(text), message);
    }

    void nestingUpToTheLimitParsesAndBracketsInTextsDoNotCount()
    {
        const Json deepest = parseJson(nestedLists(kMaxJsonDepth));
        QVERIFY(deepest.is_array());
        // The string holds 1000 "[", an escaped quote and "{{": 1003 characters, none of which
        // count as nesting.
        const Json texts = parseJson(QByteArray("[\"") + QByteArray(1000, '[') + "\\\"{{\"]");
        QCOMPARE(texts.at(0).get<std::string>().size(), size_t(1003));
    }

    void aJsonTextIsToldFromAnythingElse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("json");
        QTest::newRow("object") << QByteArray("{\"ok\":true}") << true;
        QTest::newRow("list") << QByteArray(" [1, 2] ") << true;
        // isJsonText accepts 100,000 levels that parseJson refuses, so the check applies no depth
        // limit.
        QTest::newRow("deep list") << nestedLists(100'000) << true;
        QTest::newRow("captive portal page") << QByteArray("<!DOCTYPE html><html><body>Login</body></html>") << false;
        QTest::newRow("cut object") << QByteArray("{\"id\":") << false;
        QTest::newRow("plain text") << QByteArray("OK") << false;
    }

    void aJsonTextIsToldFromAnythingElse()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, json);
        QCOMPARE(isJsonText(body), json);
    }
};

TESSALY_TEST(JsonParsingTest)
#include "json_parsing_test.moc"
