/*
 * Checks how DeviceReleaseDirective::fromHeartbeat turns a heartbeat answer into an optional
 * UPDATE or ROLLBACK directive for a device running a given build, and how the result is written
 * as JSON. Each case builds an answer from a valid release target and changes one part of it. The
 * directive should appear only when the target build is strictly newer (update) or strictly older
 * (rollback) than the running build. A malformed or refused target gives no directive, except a
 * build given as text, which throws TypeError. The stored-form test fixes the key order and the
 * field fallbacks.
 */
#include "domain/device_release_directive.h"
#include "core/app_error.h"
#include "core/json.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A 64-character hash is accepted as valid, while the "short hash" case shows that a
// three-character one is refused.
const std::string kHash(64, 'c');

Json releaseTarget(const Json& build)
{
    // The URL carries leading and trailing spaces on purpose: the stored form later expects it
    // trimmed.
    return Json{{"build_number", build},
                {"download_url", " https://rilis.example.id/downloads/paket.zip "},
                {"sha256", kHash},
                {"version_name", "2.1.1"}};
}

// The "available" flag is the JSON boolean true; the "update not available" case shows that the
// string "true" does not count.
Json updateAnswer(const Json& target)
{
    return Json{{"update", {{"available", true}, {"release", target}}}};
}

// "none", or the directive's kind and target build.
QString directiveOutcome(const Json& answer, qint64 runningBuild = 120)
{
    const std::optional<DeviceReleaseDirective> directive = DeviceReleaseDirective::fromHeartbeat(answer, runningBuild);
    // Folding the result into text lets one data table cover both the kind and the build, with
    // "none" for an empty optional.
    return directive ? directive->kind + QLatin1Char(' ') + QString::number(directive->targetBuild)
                     : QStringLiteral("none");
}

}  // namespace

class DeviceReleaseDirectiveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choosingTheDirective_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        const QString target = QString::fromUtf8(toJsonBytes(releaseTarget(121)));
        const QString old = QString::fromUtf8(toJsonBytes(releaseTarget(118)));
        // Build 121 against the default running build 120 is the smallest strictly newer target.
        QTest::newRow("newer update") << QStringLiteral(R"({"update":{"available":true,"release":%1}})").arg(target)
                                      << "UPDATE 121";
        // An equal build (120 against 120) gives no update, so the comparison is strict.
        QTest::newRow("update not newer") << QString::fromUtf8(toJsonBytes(updateAnswer(releaseTarget(120)))) << "none";
        QTest::newRow("update not available")
            << QStringLiteral(R"({"update":{"available":"true","release":%1}})").arg(target) << "none";
        QTest::newRow("rollback") << QStringLiteral(R"({"rollback":{"active":true,"policy":%1}})").arg(old)
                                  << "ROLLBACK 118";
        // An active rollback whose build is not older (120 against 120) still blocks a valid
        // update, so an active rollback is decided first and never falls through to the update.
        QTest::newRow("rollback not older wins over a valid update")
            << QStringLiteral(R"({"rollback":{"active":true,"policy":%1},"update":{"available":true,"release":%2}})")
                   .arg(QString::fromUtf8(toJsonBytes(releaseTarget(120))), target)
            << "none";
        QTest::newRow("inactive rollback leaves the update")
            << QStringLiteral(R"({"rollback":{"active":false,"policy":%1},"update":{"available":true,"release":%2}})")
                   .arg(old, target)
            << "UPDATE 121";
        // When both are present, target_build (125) is used over build_number (119); the adjacent
        // string literals join into a single https URL.
        QTest::newRow("target_build before build_number")
            << QString::fromUtf8(toJsonBytes(updateAnswer(Json{{"target_build", 125},
                                                               {"build_number", 119},
                                                               {"download_url",
                                                                "https:"
                                                                "//h.id/p.zip"},
                                                               {"sha256", kHash}})))
            << "UPDATE 125";
        // A real build number is cut toward zero: 121.9 becomes 121, which is still newer than
        // 120.
        QTest::newRow("real build cut") << QString::fromUtf8(toJsonBytes(updateAnswer(releaseTarget(121.9))))
                                        << "UPDATE 121";
        // A null build gives no directive, while a text build throws (see
        // aBuildThatIsNoNumberMakesTheAnswerUnusable).
        QTest::newRow("no build") << QString::fromUtf8(toJsonBytes(updateAnswer(releaseTarget(nullptr)))) << "none";
        QTest::newRow("empty answer") << "{}"
                                      << "none";
    }

    void choosingTheDirective()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(directiveOutcome(parseJson(answer)), expected);
    }

    // Each row replaces one key of an otherwise valid target, so the refusal comes from that key
    // alone.
    void unusableTargets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Only https counts; a plain http address is refused even when the rest is valid.
        QTest::newRow("http") << "download_url"
                              << "\"http://rilis.example.id/p.zip\"";
        QTest::newRow("no host") << "download_url"
                                 << "\"https:///p.zip\"";
        QTest::newRow("not an address") << "download_url"
                                        << R"(42)";
        QTest::newRow("short hash") << "sha256"
                                    << R"("abc")";
        QTest::newRow("hash missing") << "sha256"
                                      << "null";
    }

    void unusableTargets()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Json target = releaseTarget(121);
        target[key.toStdString()] = parseJson(value);
        QCOMPARE(directiveOutcome(updateAnswer(target)), QStringLiteral("none"));
    }

    // A build given as the text "121" is treated as a malformed answer and throws TypeError
    // instead of yielding no directive.
    void aBuildThatIsNoNumberMakesTheAnswerUnusable()
    {
        QVERIFY_THROWS_EXCEPTION(TypeError,
                                 DeviceReleaseDirective::fromHeartbeat(updateAnswer(releaseTarget("121")), 120));
    }

    void theStoredFormHasItsKeysInOrder()
    {
        Json target = releaseTarget(121);
        // An uppercase hash is passed in; the expected JSON holds the lowercase kHash, so the hash
        // is lowercased on the way in.
        target["sha256"] = std::string(64, 'C');
        target["mandatory"] = true;
        target["release_notes"] = "Perbaikan";
        const DeviceReleaseDirective directive = *DeviceReleaseDirective::fromHeartbeat(updateAnswer(target), 120);
        // The expected text fixes the key order kind, targetBuild, version, downloadUrl, sha256,
        // mandatory, reason, and shows that release_notes becomes reason.
        QCOMPARE(toJsonText(directive.toJson()),
                 QStringLiteral(R"({"kind":"UPDATE","targetBuild":121,"version":"2.1.1",)"
                                "\"downloadUrl\":\"https://rilis.example.id/downloads/paket.zip\",\"sha256\":\"%1\","
                                R"("mandatory":true,"reason":"Perbaikan"})")
                     .arg(QString::fromStdString(kHash)));

        // With both present, "reason" wins over release_notes; the string "true" for mandatory
        // reads as false, and a missing version_name gives an empty version.
        target["reason"] = "Build stabil";
        target["mandatory"] = "true";
        target.erase("version_name");
        const DeviceReleaseDirective other = *DeviceReleaseDirective::fromHeartbeat(updateAnswer(target), 120);
        QCOMPARE(other.reason, QStringLiteral("Build stabil"));
        QVERIFY(!other.mandatory);
        QCOMPARE(other.version, QString());
    }
};

TESSALY_TEST(DeviceReleaseDirectiveTest)

#include "device_release_directive_test.moc"
