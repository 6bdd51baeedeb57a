/*
 * Checks the PIN storage functions against fixed known answers. hashPin writes a
 * $pbkdf2$iterations$salt$key string. matchPin checks a typed PIN against the pbkdf2, older
 * $sha256 and plain stored forms and reports whether the stored form should be rewritten.
 * isHashedPinForm tells hashed forms from plain ones. The data-driven rows map each stored form
 * and each malformed variant to its expected PinMatch, and no row trims or normalises the typed
 * PIN.
 */
#include "data/database/pin_storage.h"
#include "core/app_error.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

using namespace tessaly;

namespace {

// Expected stored forms computed independently with Python's hashlib (pbkdf2_hmac, sha256) and base64.
// hashPin and matchPin share one derivation, so these known answers pin down the hashing too.
const QString kSalt = QStringLiteral("0123456789abcdef0123456789abcdef");
// 210000 is the count hashPin writes, as the pattern in the first test requires.
const QString kPbkdf2At210000 =
    QStringLiteral("$pbkdf2$210000$0123456789abcdef0123456789abcdef$NNyExZOzvCyOE1LbHIJAGfyPLOlbBt2YDq4vsnfVxE4=");
// 100000 is the lowest count the rows accept. 99999 is refused even though its key was derived
// correctly for that count.
const QString kPbkdf2At100000 =
    QStringLiteral("$pbkdf2$100000$0123456789abcdef0123456789abcdef$MPzQTwlgTHtO//aWS/ukix/0sI3vNs5mTGPsqtpIUfw=");
const QString kPbkdf2At99999 =
    QStringLiteral("$pbkdf2$99999$0123456789abcdef0123456789abcdef$4ftbY274h6SOVyqfxmBdhQTWySa6fPbOyAbpEnPk/AM=");
// The first 31 bytes of the key at 100000 iterations.
const QString kPbkdf2ShortKey =
    QStringLiteral("$pbkdf2$100000$0123456789abcdef0123456789abcdef$MPzQTwlgTHtO//aWS/ukix/0sI3vNs5mTGPsqtpIUQ==");
// A different salt, paired with the PIN below encoded as UTF-8.
const QString kPbkdf2NonAscii =
    QStringLiteral("$pbkdf2$100000$a1b2c3d4e5f60718293a4b5c6d7e8f90$IQEWK85L3XmgZu8PyjRN0dMXUwS/0Y39vsVvTwurer0=");
// Both the PIN and the salt are empty, yet the form is still matched by the empty typed PIN.
const QString kPbkdf2EmptyPinAndSalt = QStringLiteral("$pbkdf2$100000$$ZKho1LI69pbTc00LgU0EzdGsKAEo6XZToF8ytJwTopo=");
// Split on '$', this form has four fields, the first of them empty, while the pbkdf2 form has
// five. Rows with one field more or fewer are rejected.
const QString kSha256 = QStringLiteral("$sha256$f00dfeed$Cbb0iPeAx2crtD6BctQ4p8FLU9cOUMkqBSu3nybkyAA=");
const QString kSha256NonAscii = QStringLiteral("$sha256$s$i6rAVRBQ5thZ6GkrnCXcUyCJmHgY+1zD6D5PEIXBf44=");
// Holds a non-ASCII letter and a blank, so encoding and whitespace both matter.
const QString kNonAsciiPin = QStringLiteral("k\u00e4sse 9");

}  // namespace

class PinStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The same PIN hashed twice gives different strings because each call draws its own salt. Both
    // still match and need no rehash.
    void hashPinWritesTheCurrentFormWithAFreshSalt()
    {
        const QString first = hashPin(QStringLiteral("1234"));
        const QString second = hashPin(QStringLiteral("1234"));

        // Requires 32 lowercase hex salt characters and 43 base64 characters plus one '=' pad,
        // which encode a 32-byte key.
        static const QRegularExpression form(QStringLiteral(R"(^\$pbkdf2\$210000\$[0-9a-f]{32}\$[A-Za-z0-9+/]{43}=$)"));
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
        QVERIFY(first != second);
        QVERIFY(isHashedPinForm(first));

        QCOMPARE(matchPin(QStringLiteral("1234"), first), (PinMatch{true, false}));
        QCOMPARE(matchPin(QStringLiteral("1234"), second), (PinMatch{true, false}));
        QCOMPARE(matchPin(QStringLiteral("4321"), first), (PinMatch{false, false}));
    }

    // needsRehash is true only on a successful match against an older form, $sha256 or plain. A
    // pbkdf2 match at 100000 iterations stays false although hashPin now uses 210000.
    void matchesStoredForms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<bool>("needsRehash");

        QTest::newRow("current form") << "1234" << kPbkdf2At210000 << true << false;
        QTest::newRow("current form, wrong PIN") << "1235" << kPbkdf2At210000 << false << false;
        QTest::newRow("current form, typed PIN not trimmed") << " 1234" << kPbkdf2At210000 << false << false;
        QTest::newRow("100000 iterations are enough") << "1234" << kPbkdf2At100000 << true << false;
        QTest::newRow("99999 iterations are too few") << "1234" << kPbkdf2At99999 << false << false;
        // One byte short of the derived key, so the comparison covers the key's full length.
        QTest::newRow("key of 31 bytes") << "1234" << kPbkdf2ShortKey << false << false;
        QTest::newRow("non-ASCII PIN as UTF-8") << kNonAsciiPin << kPbkdf2NonAscii << true << false;
        QTest::newRow("empty PIN and salt") << "" << kPbkdf2EmptyPinAndSalt << true << false;
        QTest::newRow("current form, four fields") << "1234"
                                                   << "$pbkdf2$100000$" + kSalt << false << false;
        QTest::newRow("current form, six fields") << "1234" << kPbkdf2At100000 + "$" << false << false;
        // The count must be a whole decimal number that fits in an int and is not huge. "1e5x",
        // 4294967296 and 2000000000 each fail instead of being clamped or partly parsed.
        QTest::newRow("iterations not a number")
            << "1234" << QString(kPbkdf2At100000).replace("100000", "1e5x") << false << false;
        QTest::newRow("iterations beyond int")
            << "1234" << QString(kPbkdf2At100000).replace("100000", "4294967296") << false << false;
        QTest::newRow("absurd iteration count")
            << "1234" << QString(kPbkdf2At100000).replace("100000", "2000000000") << false << false;

        QTest::newRow("older hashed form") << "1234" << kSha256 << true << true;
        QTest::newRow("older hashed form, wrong PIN") << "12345" << kSha256 << false << false;
        QTest::newRow("older hashed form, trailing blank") << "1234 " << kSha256 << false << false;
        QTest::newRow("older hashed form, non-ASCII PIN") << kNonAsciiPin << kSha256NonAscii << true << true;
        QTest::newRow("older hashed form, three fields") << "1234"
                                                         << "$sha256$f00dfeed" << false << false;
        QTest::newRow("older hashed form, five fields") << "1234" << kSha256 + "$" << false << false;

        // A stored string that is not a recognised hashed form is compared to the typed PIN as
        // exact text. Even "$sha1$a$b" is treated as plain, and a plain match asks for a rehash.
        QTest::newRow("plain PIN") << "1234"
                                   << "1234" << true << true;
        QTest::newRow("plain PIN, trailing blank") << "1234 "
                                                   << "1234" << false << false;
        QTest::newRow("plain PIN, other PIN") << "1243"
                                              << "1234" << false << false;
        QTest::newRow("plain form with another prefix") << "$sha1$a$b"
                                                        << "$sha1$a$b" << true << true;
        // An empty stored value never matches, not even an empty typed PIN. The empty pbkdf2 form
        // above does match one.
        QTest::newRow("empty stored PIN lets nobody in") << ""
                                                         << "" << false << false;
    }
    void matchesStoredForms()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, matches);
        QFETCH(bool, needsRehash);
        // PinMatch is compared whole, so both the match flag and the rehash flag must agree.
        QCOMPARE(matchPin(typed, stored), (PinMatch{matches, needsRehash}));
    }

    // Every key here has the right length but is not valid base64.
    void keyThatIsNotBase64DoesNotMatch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("invalid character") << "MPzQTwlgTHtO//aWS/ukix/0sI3vNs5mTGPsqtpI*fw=";
        QTest::newRow("non-ASCII character") << "MPzQTwlgTHtO//aWS/ukix/0sI3vNs5mTGPsqtpI\u00e9fw=";
        QTest::newRow("blank inside") << "MPzQTwlgTHtO//aWS/ukix/0sI3vNs5m TGPsqtpIUfw=";
    }
    void keyThatIsNotBase64DoesNotMatch()
    {
        QFETCH(QString, key);
        // Gives a default-constructed PinMatch instead of decoding the damaged key loosely.
        QCOMPARE(matchPin(QStringLiteral("1234"), "$pbkdf2$100000$" + kSalt + "$" + key), PinMatch{});
    }

    // Only the prefix is checked. "$sha256$" with nothing after it counts, while "$pbkdf2" without
    // its closing '$', a leading blank or an empty string do not.
    void recognisesHashedForms()
    {
        QVERIFY(isHashedPinForm(kPbkdf2At100000));
        QVERIFY(isHashedPinForm(kSha256));
        QVERIFY(isHashedPinForm(QStringLiteral("$sha256$")));
        QVERIFY(!isHashedPinForm(QStringLiteral("1234")));
        QVERIFY(!isHashedPinForm(QStringLiteral("$pbkdf2")));
        QVERIFY(!isHashedPinForm(QStringLiteral(" $pbkdf2$100000$a$b")));
        QVERIFY(!isHashedPinForm(QString()));
    }
};

TESSALY_TEST(PinStorageTest)

#include "pin_storage_test.moc"
