/*
 * Checks how syncCompanyProfile reconciles the locally stored company profile with the one on the
 * central server, and how uploadCompanyAssets pushes pictures. A GET reads the server profile. A
 * 404 makes the local profile be pushed with PUT and its local pictures uploaded, then the profile
 * is read again. A profile the server returns replaces the local fields and is stored without
 * being queued back. A local change stored with queueing is kept over the server's copy. Logo URLs
 * are downloaded only from the server's own host, port and assets folder into a company-assets
 * folder, and any other URL leaves the local logo in place.
 */
#include "core/app_error.h"
#include "data/database/branch_store.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kProfile = QStringLiteral("/api/v1/company-profile");
const QString kLogoUpload = QStringLiteral("/api/v1/company-profile/assets/logo");

// The sync fixture with a service that keeps company pictures in the test's folders.
struct CompanySync : SyncFixture {
    // A service built over the fixture's database, session and clock. Its device lambda captures
    // this and reads deviceId on each call, so a test can change f.deviceId after construction.
    std::unique_ptr<SyncService> company = std::make_unique<SyncService>(
        database, *session, [this] { return givenDevice(&deviceId); }, clock);

    // Writes bytes to a file under the temporary folder, creating missing parent folders, and
    // stops the whole run if the file cannot be opened or is written short.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(folder.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write %s", qPrintable(path));
        return path;
    }
    std::optional<CompanyProfile> stored()
    {
        BranchStore store(database);
        return awaitTask(store.companyProfile());
    }
    // Saves the profile through BranchStore; with queue true the tests treat it as a local change
    // the server does not have yet.
    void store(const CompanyProfile& profile, bool queue)
    {
        BranchStore branches(database);
        awaitTask(branches.saveCompanyProfile(profile, std::nullopt, queue));
    }
    // The folder where pictures downloaded from the server are expected to be cached.
    QString companyAssets()
    {
        return QDir(folder.platform().services.supportDir).filePath(QStringLiteral("company-assets"));
    }
};

// The QRIS path names a file that does not exist; only the logo path varies between tests.
CompanyProfile localProfile(const QString& logoPath = {})
{
    CompanyProfile profile;
    profile.name = QStringLiteral("Toko Lokal");
    profile.legalName = QStringLiteral("PT Lokal");
    profile.logoPath = logoPath;
    profile.qrisImagePath = QStringLiteral("/pos/company-assets/qris-local-1.png");
    return profile;
}

// Lists recorded requests as "METHOD target" so the order of calls can be compared in one step.
QStringList targetsOf(const FakeCentralServer& server)
{
    QStringList targets;
    for (const FakeRequest& request : server.requests())
        targets.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.target);
    return targets;
}

}  // namespace

class SyncCompanyProfileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two ways the session is unusable: signed out, or signed in with no device id.
    void withoutALinkedSessionTheLocalProfileStays_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("not signed in") << QStringLiteral("DEV-1") << false;
        QTest::newRow("not linked") << QString() << true;
    }

    // In both cases nothing is sent and the stored local profile comes back as it is.
    void withoutALinkedSessionTheLocalProfileStays()
    {
        QFETCH(QString, device);
        QFETCH(bool, signedIn);
        CompanySync f;
        f.deviceId = device;
        if (!signedIn)
            f.session->close();
        f.store(localProfile(), false);

        QCOMPARE(awaitTask(f.company->syncCompanyProfile()), localProfile());
        QVERIFY(f.server.requests().isEmpty());
    }

    // With no profile on the server or locally there is nothing to push, so only the first GET is
    // made.
    void aServerWithoutProfileAndNoLocalOneSendsNothing()
    {
        CompanySync f;
        f.server.script("GET", kProfile, FakeAnswer::reply(404));

        QCOMPARE(awaitTask(f.company->syncCompanyProfile()), std::nullopt);
        QCOMPARE(targetsOf(f.server), QStringList{QStringLiteral("GET /api/v1/company-profile")});
    }

    // A server without a profile receives the local one, then its answer to a second GET becomes
    // the result.
    void theLocalProfileIsPushedToAServerWithoutOne()
    {
        CompanySync f;
        const QString logo = f.writeFile(QStringLiteral("picks/logo-local-1.png"), "png");
        f.store(localProfile(logo), false);
        f.server.script("GET", kProfile,
                        {FakeAnswer::reply(404), FakeAnswer::json(200, R"({"name":"Toko Pusat","phone":"0812"})")});
        // The PUT answer's body is not used; the profile is read again with the following GET.
        f.server.script("PUT", kProfile, FakeAnswer::json(200, "{}"));
        f.server.script("POST", kLogoUpload, FakeAnswer::json(200, "{}"));

        const std::optional<CompanyProfile> result = awaitTask(f.company->syncCompanyProfile());
        QCOMPARE(targetsOf(f.server), (QStringList{QStringLiteral("GET /api/v1/company-profile"),
                                                   QStringLiteral("PUT /api/v1/company-profile"),
                                                   QStringLiteral("POST /api/v1/company-profile/assets/logo"),
                                                   QStringLiteral("GET /api/v1/company-profile")}));
        // Index 1 is the PUT, since the GET, the PUT and the second GET share this path.
        QCOMPARE(fromStdString(f.server.requestsTo(kProfile).at(1).bodyJson()["name"].get<std::string>()),
                 QStringLiteral("Toko Lokal"));
        QVERIFY(result);
        QCOMPARE(result->name, QStringLiteral("Toko Pusat"));
        QCOMPARE(result->phone, QStringLiteral("0812"));
        // The server sends no logo, so the local logo path survives the merge.
        QCOMPARE(result->logoPath, logo);
        QCOMPARE(f.stored(), result);
    }

    // If the push is also refused, the profile is asked for once more and the local profile is
    // returned; the GET count stays at two rather than looping.
    void aServerThatKeepsRefusingTheProfileIsAskedOnceMore()
    {
        CompanySync f;
        f.store(localProfile(), false);
        f.server.script("GET", kProfile, FakeAnswer::reply(404));
        f.server.script("PUT", kProfile, FakeAnswer::reply(404));

        QCOMPARE(awaitTask(f.company->syncCompanyProfile()), localProfile());
        const QStringList targets = targetsOf(f.server);
        QCOMPARE(targets.count(QStringLiteral("GET /api/v1/company-profile")), 2);
        QCOMPARE(targets.last(), QStringLiteral("GET /api/v1/company-profile"));
    }

    // Each row says whether a local profile exists, the server's JSON and the merged profile
    // expected back and in storage.
    void theServerProfileReplacesTheLocalFields_data()
    {
        QTest::addColumn<bool>("hasLocal");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<CompanyProfile>("expected");
        CompanyProfile kept = localProfile();
        kept.legalName.clear();
        kept.receiptFooter.clear();
        kept.taxId = QStringLiteral("12");
        // A missing name keeps the local one, null clears legal_name and receipt_footer, and the
        // number 12 becomes the text "12".
        QTest::newRow("name missing, local kept")
            << true << QByteArray(R"({"legal_name":null,"receipt_footer":null,"tax_id":12})") << kept;
        CompanyProfile fresh;
        fresh.name = QStringLiteral("Perusahaan");
        fresh.receiptFooter.clear();
        // With no name anywhere the name falls back to "Perusahaan".
        QTest::newRow("no name, no local profile") << false << QByteArray("{}") << fresh;
        CompanyProfile full;
        // An empty name from the server is taken as it is, not replaced by the local name.
        full.name = QStringLiteral("");
        full.legalName = QStringLiteral("PT A");
        full.address = QStringLiteral("Jl. B");
        full.phone = QStringLiteral("1");
        full.email = QStringLiteral("a@b.c");
        full.taxId = QStringLiteral("T");
        full.receiptFooter = QStringLiteral("Salam");
        // The server sends no QRIS picture, so the local path remains.
        full.qrisImagePath = localProfile().qrisImagePath;
        full.qrisMerchantName = QStringLiteral("Q");
        full.qrisNmid = QStringLiteral("ID1");
        QTest::newRow("every field")
            << true
            << QByteArray(R"({"name":"","legal_name":"PT A","address":"Jl. B","phone":"1","email":"a@b.c",)"
                          R"("tax_id":"T","receipt_footer":"Salam","qris_merchant_name":"Q","qris_nmid":"ID1"})")
            << full;
    }

    void theServerProfileReplacesTheLocalFields()
    {
        QFETCH(bool, hasLocal);
        QFETCH(QByteArray, server);
        QFETCH(CompanyProfile, expected);
        CompanySync f;
        if (hasLocal)
            f.store(localProfile(), false);
        f.server.script("GET", kProfile, FakeAnswer::json(200, server));

        QCOMPARE(awaitTask(f.company->syncCompanyProfile()), expected);
        QCOMPARE(f.stored(), expected);
        // The pulled profile is not sent back.
        QVERIFY(awaitTask(f.database.run([](Connection& connection) {
                    return connection.query(QStringLiteral("SELECT 1 FROM sync_queue"));
                })).isEmpty());
    }

    // Each row gives a logo URL from the server, the cached file name expected under
    // company-assets (empty if the local logo must stay) and how many downloads should happen.
    void companyPicturesAreCopiedOnlyFromTheServer_data()
    {
        QTest::addColumn<QString>("logoUrl");
        QTest::addColumn<QString>("cachedName");
        QTest::addColumn<int>("downloads");
        QTest::newRow("png in capitals") << "/api/v1/company-profile/assets/logo.PNG"
                                         << "logo-cloud.png" << 1;
        QTest::newRow("webp, absolute") << "{base}/api/v1/company-profile/assets/l.webp"
                                        << "logo-cloud.webp" << 1;
        // A gif is expected cached under a .jpg name.
        QTest::newRow("gif") << "/api/v1/company-profile/assets/logo.gif"
                             << "logo-cloud.jpg" << 1;
        // Same port as the fake server but the host name "localhost" is expected to count as
        // another host and is never fetched.
        QTest::newRow("other host") << "https://localhost:{port}/api/v1/company-profile/assets/logo.png"
                                    << "" << 0;
        QTest::newRow("other port") << "https://127.0.0.1:1/api/v1/company-profile/assets/logo.png"
                                    << "" << 0;
        // A picture outside the assets folder is not fetched even though it is scripted.
        QTest::newRow("outside the folder") << "/api/v1/company-profile/logo.png"
                                            << "" << 0;
        // missing.png is not scripted, so its one download is refused and the local logo stays.
        QTest::newRow("refused") << "/api/v1/company-profile/assets/missing.png"
                                 << "" << 1;
    }

    void companyPicturesAreCopiedOnlyFromTheServer()
    {
        QFETCH(QString, logoUrl);
        QFETCH(QString, cachedName);
        QFETCH(int, downloads);
        CompanySync f;
        // The placeholders are filled with the running fake server's base URL and port.
        logoUrl.replace(QStringLiteral("{base}"), f.baseUrl())
            .replace(QStringLiteral("{port}"), QString::number(f.server.baseUrl().port()));
        f.store(localProfile(QStringLiteral("/pos/company-assets/logo-local-1.png")), false);
        for (const char* path : {"/api/v1/company-profile/assets/logo.PNG", "/api/v1/company-profile/assets/l.webp",
                                 "/api/v1/company-profile/assets/logo.gif", "/api/v1/company-profile/logo.png"})
            f.server.script("GET", QString::fromLatin1(path), FakeAnswer::reply(200, "picture"));
        f.server.script("GET", kProfile,
                        FakeAnswer::json(200, toJsonBytes(Json{{"name", "Toko"}, {"logo_url", toStdString(logoUrl)}})));

        const std::optional<CompanyProfile> result = awaitTask(f.company->syncCompanyProfile());
        // Downloads plus the one profile GET.
        QCOMPARE(f.server.requests().size(), downloads + 1);
        if (cachedName.isEmpty()) {
            QCOMPARE(result->logoPath, QStringLiteral("/pos/company-assets/logo-local-1.png"));
            // No picture was saved, so the assets folder must not have been created.
            QVERIFY(!QFileInfo::exists(f.companyAssets()));
            return;
        }
        const QString cached = QDir(f.companyAssets()).filePath(cachedName);
        QCOMPARE(result->logoPath, cached);
        QFile file(cached);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("picture"));
        // Only the logo changes; the QRIS path is not touched by a logo download.
        QCOMPARE(result->qrisImagePath, localProfile().qrisImagePath);
    }

    void aRefusedReadFailsWithoutRenewal_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("unauthorised") << 401;
        QTest::newRow("server error") << 500;
    }

    // Both a 401 and a 500 on the read fail at once with the status in the message. No renewal is
    // tried despite the scripted one, and the stored profile is left unchanged.
    void aRefusedReadFailsWithoutRenewal()
    {
        QFETCH(int, status);
        CompanySync f;
        f.store(localProfile(), false);
        f.server.script("GET", kProfile, FakeAnswer::reply(status));
        f.scriptRenewal(QStringLiteral("access-2"));

        try {
            awaitTask(f.company->syncCompanyProfile());
            QFAIL("a refused read succeeded");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), QStringLiteral("Sinkron profil perusahaan gagal (HTTP %1)").arg(status));
        }
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.stored(), localProfile());
    }

    // A profile stored with queueing counts as a pending local change, so the server's name does
    // not overwrite it.
    void aLocalChangeTheServerLacksIsNotOverwritten()
    {
        CompanySync f;
        f.store(localProfile(), true);
        f.server.script("GET", kProfile, FakeAnswer::json(200, R"({"name":"Toko Pusat"})"));

        QCOMPARE(awaitTask(f.company->syncCompanyProfile()), localProfile());
        QCOMPARE(f.stored(), localProfile());
    }

    // After the PUT only pictures picked locally are uploaded: the logo file, named like a cached
    // server copy, is skipped, and the QRIS file is sent.
    void onlyLocalPicksAreUploadedAfterThePush()
    {
        CompanySync f;
        CompanyProfile profile = localProfile(f.writeFile(QStringLiteral("picks/logo-cloud.png"), "cloud copy"));
        profile.qrisImagePath = f.writeFile(QStringLiteral("picks/qris-local-9.webp"), "qris bytes");
        f.store(profile, true);
        f.server.script("PUT", kProfile, FakeAnswer::json(200, "{}"));
        f.server.script("POST", QStringLiteral("/api/v1/company-profile/assets/qris"), FakeAnswer::json(200, "{}"));

        awaitTask(f.company->uploadCompanyAssets(profile));
        QCOMPARE(targetsOf(f.server), (QStringList{QStringLiteral("PUT /api/v1/company-profile"),
                                                   QStringLiteral("POST /api/v1/company-profile/assets/qris")}));
        // The upload is multipart: the part carries the file's name and its exact bytes.
        QVERIFY(f.server.requests().last().body.contains("filename=\"qris-local-9.webp\"\r\n"));
        QVERIFY(f.server.requests().last().body.contains("\r\n\r\nqris bytes\r\n"));

        f.server.clearRequests();
        // When the QRIS path points to a missing file nothing is sent at all, not even the PUT.
        profile.qrisImagePath = QStringLiteral("/pos/gone/qris-local-1.png");
        awaitTask(f.company->uploadCompanyAssets(profile));
        QVERIFY(f.server.requests().isEmpty());
    }
};

// The moc include below compiles the meta-object code for this file's Q_OBJECT class, without
// which QTest cannot list its slots.
TESSALY_TEST(SyncCompanyProfileTest)
#include "sync_company_profile_test.moc"
