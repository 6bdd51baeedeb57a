/*
 * Tests WindowsRelease::fromManifest, which turns an update manifest into a release, returns
 * nothing, or throws an AppError whose text the tests compare. A valid manifest is built once and
 * each data row changes or removes one key, so each rule is checked on its own. A release comes
 * back only when available is the boolean true and the build is newer than the running one. The
 * download address must be HTTPS on the given host, in the exact folder, with a file name that
 * repeats the version and build.
 */
#include "data/update/windows_release.h"
#include "core/app_error.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The only host fromManifest is told to accept.
const QString kHost = QStringLiteral("rilis.example.id");
// Sixty-four hex characters, the length of a SHA-256 digest written in hex.
const std::string kHash(64, 'a');

// Build 58 is newer than the default running build 57 in outcomeOf, so this manifest yields the
// label "1.4.3+58".
Json validManifest()
{
    return Json{{"available", true},
                {"build_number", 58},
                {"version_name", "1.4.3"},
                {"download_url", "https://rilis.example.id/downloads/tessaly-pos-windows-1.4.3+58.zip"},
                {"sha256", kHash}};
}

// What fromManifest made of the manifest: "none", the release's label, or the error's text.
QString outcomeOf(const Json& manifest, qint64 runningBuild = 57)
{
    try {
        const std::optional<WindowsRelease> release = WindowsRelease::fromManifest(manifest, runningBuild, kHost);
        // The label joins version and build with "+", as in "1.4.3+58".
        return release ? release->label() : QStringLiteral("none");
    } catch (const AppError& error) {
        return error.message();
    }
}

}  // namespace

class WindowsReleaseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty key leaves the valid manifest unchanged; otherwise the value is parsed as JSON, so
    // a row can set a boolean, number or string.
    void manifestRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // JSON text; empty removes the key
        QTest::addColumn<QString>("expected");
        const QString invalid = QStringLiteral("Metadata pembaruan Windows tidak valid.");
        const QString foreign = QStringLiteral("Alamat pembaruan bukan domain resmi.");
        QTest::newRow("valid") << QString() << QString() << "1.4.3+58";
        // available must be the boolean true: false, the string "true" or a missing key all give
        // no release rather than an error.
        QTest::newRow("available false") << "available"
                                         << "false"
                                         << "none";
        QTest::newRow("available as text") << "available"
                                           << R"("true")"
                                           << "none";
        QTest::newRow("available missing") << "available" << QString() << "none";
        // A build equal to the running 57 is not an update; 0, a real 58.0 or the string "58" are
        // invalid metadata.
        QTest::newRow("build equal to running") << "build_number"
                                                << "57"
                                                << "none";
        QTest::newRow("build zero") << "build_number"
                                    << "0" << invalid;
        QTest::newRow("build as real") << "build_number"
                                       << "58.0" << invalid;
        QTest::newRow("build as text") << "build_number"
                                       << R"("58")" << invalid;
        // The version must have exactly three parts and no suffix.
        QTest::newRow("two-part version") << "version_name"
                                          << R"("1.4")" << invalid;
        QTest::newRow("version with suffix") << "version_name"
                                             << R"("1.4.3-beta")" << invalid;
        // A hash of the wrong length is rejected, while capital hex digits are accepted.
        QTest::newRow("short hash") << "sha256"
                                    << R"("abc")" << invalid;
        QTest::newRow("hash in capitals")
            << "sha256" << QString::fromStdString("\"" + std::string(64, 'A') + "\"") << "1.4.3+58";
        // A missing address is invalid metadata, whereas an address that breaks any address rule
        // gets the official-domain text.
        QTest::newRow("address missing") << "download_url" << QString() << invalid;
        QTest::newRow("final package")
            << "download_url"
            << "\"https://rilis.example.id/downloads/tessaly-pos-windows-1.4.3+58-final.zip\""
            << "1.4.3+58";
        // Another host, plain http, even the explicit default port 443, a query, a fragment, user
        // info, a wrong version or build in the file name, and another or deeper folder are each
        // refused.
        QTest::newRow("another host") << "download_url"
                                      << "\"https://evil.example.id/downloads/tessaly-pos-windows-1.4.3+58.zip\""
                                      << foreign;
        QTest::newRow("http") << "download_url"
                              << "\"http://rilis.example.id/downloads/tessaly-pos-windows-1.4.3+58.zip\"" << foreign;
        QTest::newRow("explicit port 443")
            << "download_url"
            << "\"https://rilis.example.id:443/downloads/tessaly-pos-windows-1.4.3+58.zip\"" << foreign;
        QTest::newRow("query") << "download_url"
                               << "\"https://rilis.example.id/downloads/tessaly-pos-windows-1.4.3+58.zip?x=1\""
                               << foreign;
        QTest::newRow("fragment") << "download_url"
                                  << "\"https://rilis.example.id/downloads/tessaly-pos-windows-1.4.3+58.zip#a\""
                                  << foreign;
        QTest::newRow("user") << "download_url"
                              << "\"https://u@rilis.example.id/downloads/tessaly-pos-windows-1.4.3+58.zip\"" << foreign;
        QTest::newRow("other version in the name")
            << "download_url"
            << "\"https://rilis.example.id/downloads/tessaly-pos-windows-1.4.2+58.zip\"" << foreign;
        QTest::newRow("other build in the name")
            << "download_url"
            << "\"https://rilis.example.id/downloads/tessaly-pos-windows-1.4.3+57.zip\"" << foreign;
        QTest::newRow("deeper path") << "download_url"
                                     << "\"https://rilis.example.id/downloads/x/tessaly-pos-windows-1.4.3+58.zip\""
                                     << foreign;
        QTest::newRow("other folder") << "download_url"
                                      << "\"https://rilis.example.id/download/tessaly-pos-windows-1.4.3+58.zip\""
                                      << foreign;
    }

    void manifestRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Json manifest = validManifest();
        if (!key.isEmpty()) {
            if (value.isEmpty())
                manifest.erase(key.toStdString());
            else
                manifest[key.toStdString()] = parseJson(value);
        }
        QCOMPARE(outcomeOf(manifest), expected);
    }

    // With available false no release is returned before the other keys are read, so the wrongly
    // typed build, address and hash raise no error.
    void unavailableManifestIsNotCheckedFurther()
    {
        const Json manifest{{"available", false}, {"build_number", "x"}, {"download_url", 7}, {"sha256", "no"}};
        QCOMPARE(outcomeOf(manifest), QStringLiteral("none"));
    }

    // Running build 0 makes any build newer. The hash is stored in lowercase, and null release
    // notes become an empty QString.
    void theReleaseKeepsItsValuesWithTheHashInLowerCase()
    {
        Json manifest = validManifest();
        manifest["sha256"] = std::string(32, 'A') + std::string(32, 'b');
        manifest["release_notes"] = "Perbaikan struk";
        const WindowsRelease release = *WindowsRelease::fromManifest(manifest, 0, kHost);
        QCOMPARE(release.sha256, QString::fromStdString(std::string(32, 'a') + std::string(32, 'b')));
        QCOMPARE(release.releaseNotes, QStringLiteral("Perbaikan struk"));
        QCOMPARE(release.buildNumber, 58);
        QCOMPARE(release.downloadUrl.path(), QStringLiteral("/downloads/tessaly-pos-windows-1.4.3+58.zip"));

        manifest["release_notes"] = nullptr;
        QCOMPARE(WindowsRelease::fromManifest(manifest, 0, kHost)->releaseNotes, QString());
    }
};

TESSALY_TEST(WindowsReleaseTest)

#include "windows_release_test.moc"
