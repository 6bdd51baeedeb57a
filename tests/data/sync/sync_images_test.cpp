/*
 * Tests how the sync service handles pictures. It covers which product-image addresses count as on
 * the server, the cache file names, and fetching a product picture once per address. It also
 * covers uploading pictures picked on this terminal for products, branches, the company logo and
 * customers, plus caching customer photos and recording conflicts in settings. PictureSync adds a
 * second SyncService on the fixture's database, session, device id and clock, plus helpers for
 * SQL, settings and scripted master data. syncFailure runs a full two-way sync and returns its
 * error text. multipartParts splits upload bodies so each form field can be checked.
 */
#include "core/app_error.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_image_names.h"
#include "support/await_task.h"
#include "support/file_bytes.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kProductUpload = QStringLiteral("/api/v1/products/upload-image");

// The sync fixture with a service that keeps its pictures in the test's folders.
struct PictureSync : SyncFixture {
    // This initializer runs after the SyncFixture base is built, so the database, session and
    // clock it uses already exist. The lambda is called again on each use, so clearing deviceId
    // later changes what the service sees.
    std::unique_ptr<SyncService> pictures = std::make_unique<SyncService>(
        database, *session, [this] { return givenDevice(&deviceId); }, clock);

    QString supportFolder(const QString& name) { return QDir(folder.platform().services.supportDir).filePath(name); }
    QString temporaryFolder() { return folder.platform().services.temporary; }

    void sql(const QString& statement, const QList<SqlValue>& arguments = {})
    {
        // The statement and its arguments are copied into the lambda, so they stay valid while the
        // database runs it.
        awaitTask(database.run([=](Connection& connection) { connection.execute(statement, arguments); }));
    }
    QString text(const QString& query, const QList<SqlValue>& arguments)
    {
        const QList<Row> rows =
            awaitTask(database.run([=](Connection& connection) { return connection.query(query, arguments); }));
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first().text(rows.first().columns().first());
    }
    QString productImage(const QString& id)
    {
        return text(QStringLiteral("SELECT image_path FROM products WHERE id = ?"), {id});
    }
    QString setting(const QString& key)
    {
        SettingsStore settings(database);
        return awaitTask(settings.setting(key)).value_or(QStringLiteral("<none>"));
    }
    void saveSetting(const QString& key, const QString& value)
    {
        SettingsStore settings(database);
        awaitTask(settings.saveSetting(key, value));
    }

    // The six master-data lists; customers as given, one row in each of the others.
    void scriptMasterData(const QByteArray& customers = R"([{"id":"C1","name":"Budi"}])",
                          const QByteArray& products = R"([{"id":"P1","name":"Teh","price":5000}])",
                          const QByteArray& branches = R"([{"id":"BRANCH-001","name":"Pusat","active":true}])")
    {
        // Each list gets one scripted answer. A test that needs a different sequence scripts the
        // same path again with its own answers.
        server.script("GET", QStringLiteral("/api/v1/products"), FakeAnswer::json(200, products));
        server.script("GET", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::json(200, customers));
        server.script("GET", QStringLiteral("/api/v1/admin/branches"), FakeAnswer::json(200, branches));
        server.script("GET", QStringLiteral("/api/v1/purchasing/suppliers"),
                      FakeAnswer::json(200, R"([{"id":"S1","name":"Alfa"}])"));
        server.script("GET", QStringLiteral("/api/v1/admin/inventory"), FakeAnswer::json(200, "[]"));
        server.script("GET", QStringLiteral("/api/v1/admin/cashiers"),
                      FakeAnswer::json(200, R"([{"id":"USR-001","name":"Admin","role":"Admin","active":true}])"));
    }

    // The message of the sync's failure, or empty when it succeeded.
    QString syncFailure()
    {
        try {
            // Syncs branch BRANCH-001 with the second argument false. Only AppError is caught; any
            // other exception escapes the test.
            awaitTask(pictures->syncTwoWay(QStringLiteral("BRANCH-001"), false));
            return {};
        } catch (const AppError& error) {
            return error.message();
        }
    }

    // Matches on the start of the full target, so query strings and any id after the prefix are
    // included.
    QList<FakeRequest> requestsUnder(const QString& prefix) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& request : server.requests()) {
            if (request.target.startsWith(prefix))
                found.append(request);
        }
        return found;
    }
};

// A solid-colour JPEG that decodes as a real picture. The default is 40×30, and larger sizes are
// used to test scaling.
QByteArray jpeg(const QSize& size = {40, 30})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The parts of a multipart body: each part's header block and its content.
QList<std::pair<QByteArray, QByteArray>> multipartParts(const FakeRequest& request)
{
    const QByteArray type = request.header("content-type");
    // The boundary is everything after "boundary=" in the content type, with "--" in front as it
    // appears in the body.
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
    QList<std::pair<QByteArray, QByteArray>> parts;
    qsizetype at = request.body.indexOf(boundary);
    // Each part reads: delimiter, CRLF, header lines, a blank line, the content, then CRLF before
    // the next delimiter. A delimiter followed by "--" closes the body.
    while (at >= 0) {
        const qsizetype start = at + boundary.size();
        if (request.body.mid(start, 2) == "--")
            break;
        const qsizetype next = request.body.indexOf(QByteArray("\r\n" + boundary), start);
        // start + 2 skips the CRLF after the delimiter. The length stops before the CRLF that
        // precedes the next delimiter.
        const QByteArray part = request.body.mid(start + 2, next - start - 2);
        // The headers end at the first blank line, so split + 4 is where the content begins.
        const qsizetype split = part.indexOf("\r\n\r\n");
        parts.append({part.left(split), part.mid(split + 4)});
        // next + 2 steps past that CRLF onto the next delimiter.
        at = next + 2;
    }
    return parts;
}

QStringList filesIn(const QString& folder)
{
    // Only file names at this level are listed; a missing folder gives an empty list.
    return QDir(folder).entryList(QDir::Files);
}

}  // namespace

class SyncImagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void productAddressesMustStayOnTheServer_data()
    {
        // approved is the accepted address as text, or empty when it is refused.
        QTest::addColumn<QString>("imageUrl");
        QTest::addColumn<QString>("approved");
        const QString images = QStringLiteral("https://pos.example.com/api/v1/products/images/a.jpg");
        // A relative path is resolved against the base. An absolute one must match the base's
        // scheme, host and port. A port written as 443 is accepted and kept as written. After dot
        // segments and encoded slashes are taken into account, the path must stay under the
        // product-images prefix.
        QTest::newRow("relative") << "/api/v1/products/images/a.jpg" << images;
        QTest::newRow("absolute") << images << images;
        QTest::newRow("default port written out") << "https://pos.example.com:443/api/v1/products/images/a.jpg"
                                                  << "https://pos.example.com:443/api/v1/products/images/a.jpg";
        QTest::newRow("other host") << "https://cdn.example.com/api/v1/products/images/a.jpg"
                                    << "";
        QTest::newRow("other port") << "https://pos.example.com:8443/api/v1/products/images/a.jpg"
                                    << "";
        QTest::newRow("other scheme") << "http://pos.example.com/api/v1/products/images/a.jpg"
                                      << "";
        QTest::newRow("network path") << "//cdn.example.com/api/v1/products/images/a.jpg"
                                      << "";
        QTest::newRow("outside the prefix") << "/api/v1/admin/cashiers"
                                            << "";
        QTest::newRow("dot segments") << "/api/v1/products/images/../../admin/cashiers"
                                      << "";
        QTest::newRow("encoded dot segments") << "/api/v1/products/images/%2e%2e/%2E%2E/admin/x"
                                              << "";
        QTest::newRow("encoded slash") << "/api/v1/products%2Fimages/a.jpg"
                                       << "";
    }

    void productAddressesMustStayOnTheServer()
    {
        QFETCH(QString, imageUrl);
        QFETCH(QString, approved);
        const std::optional<QUrl> result =
            SyncService::approvedProductImageUri(QStringLiteral("https://pos.example.com"), imageUrl);
        QCOMPARE(result ? result->toString() : QString(), approved);
        // A base without a scheme makes every address unacceptable.
        QVERIFY(!SyncService::approvedProductImageUri(QStringLiteral("pos.example.com"), imageUrl));
    }

    void cacheNamesAreRecognisedAsCachedCopies()
    {
        // The id "P 1/ä" becomes "P_1__", with the space, slash and non-ASCII letter each replaced
        // by an underscore. Then come 16 hex digits that differ by address and "-cloud.jpg".
        const QString name = SyncService::productImageCacheFileName(QStringLiteral("P 1/ä"),
                                                                    QStringLiteral("/api/v1/products/images/a.jpg"));
        QVERIFY(QRegularExpression(QStringLiteral("^P_1__-[0-9a-f]{16}-cloud\\.jpg$")).match(name).hasMatch());
        QVERIFY(isCachedProductPictureName(name));
        QVERIFY(name != SyncService::productImageCacheFileName(QStringLiteral("P 1/ä"),
                                                               QStringLiteral("/api/v1/products/images/b.jpg")));
        // The cached name is recovered from a full path with either separator style.
        QCOMPARE(pictureFileName(QStringLiteral("C:\\pos\\product-images\\") + name), name);
        QCOMPARE(pictureFileName(QStringLiteral("/home/kasir/product-images/") + name), name);
    }

    void productPicturesAreFetchedOncePerAddress()
    {
        PictureSync f;
        // The id holds a space and a slash, yet it is still cached under a name that is valid as a
        // single file.
        f.sql(QStringLiteral("INSERT INTO products (id, name, price) VALUES ('P 1/x', 'Kopi', 1)"));
        const QByteArray picture = jpeg();
        f.server.script("GET", QStringLiteral("/api/v1/products/images/a.jpg"), FakeAnswer::reply(200, picture));
        f.server.script("GET", QStringLiteral("/api/v1/products/images/b.jpg"), FakeAnswer::reply(200, "b"));
        const auto row = [](const char* address) { return Json{{"id", "P 1/x"}, {"image_url", address}}; };

        awaitTask(f.pictures->syncProductImages({row("/api/v1/products/images/a.jpg")}));
        const QString cached = QDir(f.supportFolder(QStringLiteral("product-images")))
                                   .filePath(SyncService::productImageCacheFileName(
                                       QStringLiteral("P 1/x"), QStringLiteral("/api/v1/products/images/a.jpg")));
        // image_path now points at the cached file, and the file holds the downloaded bytes
        // unchanged.
        QCOMPARE(f.productImage(QStringLiteral("P 1/x")), cached);
        QCOMPARE(readFileBytes(cached), picture);
        const FakeRequest download = f.server.requests().last();
        QCOMPARE(download.header("x-tessaly-device"), QByteArray("DEV-1"));
        QCOMPARE(download.header("x-user-session"), QByteArray("access-1"));
        // The download carries the device and session headers but no idempotency key.
        QVERIFY(!download.hasHeader("idempotency-key"));

        // The same address again causes no request. A new address is fetched, and the old file
        // stays, leaving two files.
        awaitTask(f.pictures->syncProductImages({row("/api/v1/products/images/a.jpg")}));
        QCOMPARE(f.server.requests().size(), 1);
        awaitTask(f.pictures->syncProductImages({row("/api/v1/products/images/b.jpg")}));
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(filesIn(f.supportFolder(QStringLiteral("product-images"))).size(), 2);
    }

    // Each answer is refused: 404, an empty 200, a redirect, and a body of 5,242,881 bytes, one
    // over 5 MiB.
    void refusedProductDownloadsSkipOnlyTheirRow_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::newRow("not found") << FakeAnswer::reply(404, "hilang");
        QTest::newRow("empty") << FakeAnswer::reply(200);
        QTest::newRow("redirect") << FakeAnswer::reply(302).withHeader("Location", "https://example.com/x.jpg");
        QTest::newRow("too large") << FakeAnswer::reply(200, QByteArray(5 * 1024 * 1024 + 1, 'x'));
    }

    void refusedProductDownloadsSkipOnlyTheirRow()
    {
        QFETCH(FakeAnswer, answer);
        PictureSync f;
        f.sql(
            QStringLiteral("UPDATE products SET image_path = '/api/v1/products/images/bad.jpg' WHERE id = 'SKU-001'"));
        f.server.script("GET", QStringLiteral("/api/v1/products/images/bad.jpg"), answer);
        f.server.script("GET", QStringLiteral("/api/v1/products/images/good.jpg"), FakeAnswer::reply(200, jpeg()));

        awaitTask(f.pictures->syncProductImages(
            {Json{{"id", "SKU-001"}, {"image_url", "/api/v1/products/images/bad.jpg"}},
             Json{{"id", "SKU-002"}, {"image_url", "/api/v1/products/images/good.jpg"}}}));
        // The refused row keeps its server path, while the good row is cached.
        QCOMPARE(f.productImage(QStringLiteral("SKU-001")), QStringLiteral("/api/v1/products/images/bad.jpg"));
        QVERIFY(f.productImage(QStringLiteral("SKU-002")).endsWith(QStringLiteral("-cloud.jpg")));
        QCOMPARE(filesIn(f.supportFolder(QStringLiteral("product-images"))).size(), 1);
        // Exactly two requests, so the redirect was not followed.
        QCOMPARE(f.server.requests().size(), 2);
    }

    void aRowOfAnotherFormEndsThePassWithoutFailing()
    {
        PictureSync f;
        f.server.script("GET", QStringLiteral("/api/v1/products/images/a.jpg"), FakeAnswer::reply(200, jpeg()));
        // The numeric id in the first row ends the pass before any download, even though the
        // second row is valid.
        awaitTask(
            f.pictures->syncProductImages({Json{{"id", 7}, {"image_url", "/api/v1/products/images/a.jpg"}},
                                           Json{{"id", "SKU-001"}, {"image_url", "/api/v1/products/images/a.jpg"}}}));
        QVERIFY(f.server.requests().isEmpty());
    }

    // Only pictures picked on this terminal go up: server references and cached copies (whatever separator their
    // path uses) stay, and a picked file that is gone is skipped.
    void onlyLocalPicksAreUploaded()
    {
        PictureSync f;
        // Scaling is checked on this 2000×1000 pick below.
        const QString pick = writeFileBytes(f.folder.path() + QStringLiteral("/picks/teh.png"), jpeg({2000, 1000}));
        const QString cachedCopy = writeFileBytes(
            f.supportFolder(QStringLiteral("product-images/SKU-003-0123456789abcdef-cloud.jpg")), jpeg());
        const QString branchCopy =
            writeFileBytes(f.supportFolder(QStringLiteral("branch-images/BRANCH-001-branch_a.jpg")), jpeg());
        // The leading space is trimmed, so SKU-001 still resolves to the local pick and is
        // uploaded.
        f.sql(QStringLiteral("UPDATE products SET image_path = ? WHERE id = 'SKU-001'"), {QStringLiteral(" ") + pick});
        // Leading spaces are trimmed here too; the result is a remote address, so it is not
        // uploaded.
        f.sql(
            QStringLiteral("UPDATE products SET image_path = '  https://pos.example.com/x.jpg' WHERE id = 'SKU-002'"));
        f.sql(QStringLiteral("UPDATE products SET image_path = ? WHERE id = 'SKU-003'"), {cachedCopy});
        // A pick whose file is gone is skipped without failing the sync.
        f.sql(QStringLiteral("INSERT INTO products (id, name, price, image_path) VALUES ('SKU-004', 'Z', 1, ?)"),
              {f.folder.path() + QStringLiteral("/picks/gone.jpg")});
        // A copy already in branch-images stays, while the new branch's local pick goes to its
        // percent-encoded id.
        f.sql(QStringLiteral("UPDATE branches SET image_url = ? WHERE id = 'BRANCH-001'"), {branchCopy});
        f.sql(QStringLiteral("INSERT INTO branches (id, name, image_url) VALUES ('CAB 1/B', 'Cabang', ?)"), {pick});
        f.server.script("POST", kProductUpload, FakeAnswer::json(200, R"({"ok":true})"));
        f.server.script("POST", QStringLiteral("/api/v1/admin/branch-assets/CAB%201%2FB"), FakeAnswer::reply(204));
        f.scriptMasterData();

        QCOMPARE(f.syncFailure(), QString());
        const QList<FakeRequest> uploads = f.server.requestsTo(kProductUpload);
        QCOMPARE(uploads.size(), 1);
        const FakeRequest& upload = uploads.first();
        QCOMPARE(upload.header("x-tessaly-device"), QByteArray("DEV-1"));
        QCOMPARE(upload.header("x-user-session"), QByteArray("access-1"));
        QVERIFY(!upload.header("idempotency-key").isEmpty());
        // The same key is sent under both header names.
        QCOMPARE(upload.header("x-idempotency-key"), upload.header("idempotency-key"));
        const auto parts = multipartParts(upload);
        QCOMPARE(parts.size(), 2);
        // Two form fields: productId first, then the file under a generated UUID name with .jpg
        // and an octet-stream type.
        QCOMPARE(parts[0].first, QByteArray("Content-Disposition: form-data; name=\"productId\""));
        QCOMPARE(parts[0].second, QByteArray("SKU-001"));
        QVERIFY(QRegularExpression(QStringLiteral("^Content-Disposition: form-data; name=\"file\"; "
                                                  "filename=\"product-upload-[0-9a-f-]{36}\\.jpg\"\r\n"
                                                  "Content-Type: application/octet-stream$"))
                    .match(QString::fromLatin1(parts[1].first))
                    .hasMatch());
        // The 2000×1000 pick arrives as 1024×512, keeping its proportions.
        QCOMPARE(QImage::fromData(parts[1].second, "JPEG").size(), QSize(1024, 512));

        const QList<FakeRequest> branchUploads = f.requestsUnder(QStringLiteral("/api/v1/admin/branch-assets/"));
        QCOMPARE(branchUploads.size(), 1);
        QCOMPARE(branchUploads.first().target, QStringLiteral("/api/v1/admin/branch-assets/CAB%201%2FB"));
        QCOMPARE(multipartParts(branchUploads.first()).size(), 1);
        // No scratch file is left behind in the temporary folder.
        QVERIFY(filesIn(f.temporaryFolder()).isEmpty());
    }

    void uploadAnswersDecideTheOutcome_data()
    {
        // Each row lists the answers to the logo upload in order. An empty failure means the
        // upload succeeds.
        QTest::addColumn<QList<FakeAnswer>>("answers");
        QTest::addColumn<QString>("failure");
        QTest::newRow("object") << QList<FakeAnswer>{FakeAnswer::json(201, R"({"id":1})")} << QString();
        QTest::newRow("empty") << QList<FakeAnswer>{FakeAnswer::reply(200)} << QString();
        // A JSON object or an empty 200 succeeds, and a list is a format error. The message comes
        // from message, else error, else the generic text, always with the status. A 401 is
        // retried once after renewal, and a second 401 fails.
        QTest::newRow("list") << QList<FakeAnswer>{FakeAnswer::json(200, "[1]")}
                              << QStringLiteral("Format respons server tidak valid");
        QTest::newRow("message") << QList<FakeAnswer>{FakeAnswer::json(500, R"({"message":"Disk penuh"})")}
                                 << QStringLiteral("Disk penuh (HTTP 500)");
        QTest::newRow("null message, error")
            << QList<FakeAnswer>{FakeAnswer::json(422, R"({"message":null,"error":"Tipe salah"})")}
            << QStringLiteral("Tipe salah (HTTP 422)");
        QTest::newRow("null error") << QList<FakeAnswer>{FakeAnswer::json(400, R"({"error":null})")}
                                    << QStringLiteral("Unggah gagal (HTTP 400)");
        QTest::newRow("not json") << QList<FakeAnswer>{FakeAnswer::reply(413, "<html>terlalu besar</html>")}
                                  << QStringLiteral("Unggah gagal (HTTP 413)");
        QTest::newRow("renewed") << QList<FakeAnswer>{FakeAnswer::reply(401), FakeAnswer::reply(200)} << QString();
        QTest::newRow("refused twice") << QList<FakeAnswer>{FakeAnswer::reply(401), FakeAnswer::reply(401)}
                                       << QStringLiteral("Unggah gagal (HTTP 401)");
    }

    void uploadAnswersDecideTheOutcome()
    {
        QFETCH(QList<FakeAnswer>, answers);
        QFETCH(QString, failure);
        PictureSync f;
        f.scriptRenewal(QStringLiteral("access-2"));
        f.server.script("POST", QStringLiteral("/api/v1/company-profile/assets/logo"), answers);
        CompanyProfile profile;
        profile.logoPath = writeFileBytes(f.folder.path() + QStringLiteral("/logo-local-1.png"), "logo bytes");

        QString failed;
        try {
            awaitTask(f.pictures->uploadCompanyAssets(profile));
        } catch (const AppError& error) {
            failed = error.message();
        }
        QCOMPARE(failed, failure);
        const QList<FakeRequest> sent = f.server.requestsTo(QStringLiteral("/api/v1/company-profile/assets/logo"));
        // Never more than two sends: one for a single answer, and two for the renewal rows.
        QCOMPARE(sent.size(), std::min<qsizetype>(answers.size(), 2));
        QCOMPARE(multipartParts(sent.first()).last().second, QByteArray("logo bytes"));
        if (sent.size() == 2) {
            // The resend after renewal gets a new key and the renewed token.
            QVERIFY(sent[0].header("idempotency-key") != sent[1].header("idempotency-key"));
            QCOMPARE(sent[1].header("x-user-session"), QByteArray("access-2"));
        }
    }

    // C1 is fetched and cached as "<id>-<last segment>" with its base address. C2 has a local pick
    // waiting, so the server's photo is not fetched, and the pick is uploaded and saved under the
    // address the server returns. C3, C4 and C5 hold a backslash, a colon or another host and are
    // never fetched.
    void partyPhotosAreCachedUnlessALocalPickWaits()
    {
        PictureSync f;
        const QString pick = writeFileBytes(f.folder.path() + QStringLiteral("/picks/c2.jpg"), jpeg());
        f.saveSetting(QStringLiteral("customer_photo_C2"), pick);
        const QByteArray theirs = jpeg({10, 10});
        f.server.script("GET", QStringLiteral("/api/v1/admin/party-assets/customer_c1.jpg"),
                        FakeAnswer::reply(200, theirs));
        f.server.script("POST", QStringLiteral("/api/v1/admin/party-assets/customer/C2"),
                        FakeAnswer::json(200, R"({"imageUrl":"/api/v1/admin/party-assets/customer_c2-new.jpg"})"));
        const Json customers{
            {{"id", "C1"}, {"name", "A"}, {"image_url", "/api/v1/admin/party-assets/customer_c1.jpg"}},
            {{"id", "C2"}, {"name", "B"}, {"image_url", "/api/v1/admin/party-assets/customer_c2.jpg"}},
            {{"id", "C3"}, {"name", "C"}, {"image_url", "/api/v1/admin/party-assets/customer_..\\x.jpg"}},
            {{"id", "C4"}, {"name", "D"}, {"image_url", "/api/v1/admin/party-assets/customer_a:b.jpg"}},
            {{"id", "C5"},
             {"name", "E"},
             {"image_url", "https://evil.example/api/v1/admin/party-assets/customer_e.jpg"}}};
        f.scriptMasterData(toJsonBytes(customers));

        QCOMPARE(f.syncFailure(), QString());
        const QDir photos(f.supportFolder(QStringLiteral("party-photos")));
        QCOMPARE(f.setting(QStringLiteral("customer_photo_C1")), photos.filePath(QStringLiteral("C1-customer_c1.jpg")));
        QCOMPARE(f.setting(QStringLiteral("customer_photo_base_C1")),
                 QStringLiteral("/api/v1/admin/party-assets/customer_c1.jpg"));
        QCOMPARE(f.setting(QStringLiteral("customer_photo_conflict_C1")), QString());
        QCOMPARE(readFileBytes(photos.filePath(QStringLiteral("C1-customer_c1.jpg"))), theirs);
        // The local pick was not replaced by the server's older photo but uploaded against no base.
        const QList<FakeRequest> uploads =
            f.server.requestsTo(QStringLiteral("/api/v1/admin/party-assets/customer/C2"));
        QCOMPARE(uploads.size(), 1);
        // No base was saved for C2, so the upload states its base as "none".
        QCOMPARE(uploads.first().header("x-photo-base-url"), QByteArray("none"));
        const QString synced = photos.filePath(QStringLiteral("C2-customer_c2-new.jpg"));
        QCOMPARE(f.setting(QStringLiteral("customer_photo_C2")), synced);
        QCOMPARE(f.setting(QStringLiteral("customer_photo_base_C2")),
                 QStringLiteral("/api/v1/admin/party-assets/customer_c2-new.jpg"));
        QCOMPARE(f.setting(QStringLiteral("last_photo_sync_error")), QString());
        QVERIFY(QFileInfo::exists(synced));
        // Only the two accepted photos are cached; rows that were refused leave no file.
        QCOMPARE(photos.entryList(QDir::Files),
                 (QStringList{QStringLiteral("C1-customer_c1.jpg"), QStringLiteral("C2-customer_c2-new.jpg")}));
        // Addresses that would name another folder or another host are never fetched.
        QCOMPARE(f.requestsUnder(QStringLiteral("/api/v1/admin/party-assets/customer_")).size(), 1);
        QCOMPARE(f.setting(QStringLiteral("customer_photo_C3")), QStringLiteral("<none>"));
    }

    void partyPhotoReferencesDecideTheUpload_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("failure");
        // Synced copies in either separator style and server references are not uploaded. A pick
        // that is gone fails with a message naming the customer.
        QTest::newRow("synced copy, Windows path") << "C:\\pos\\party-photos\\C1-customer_a.jpg"
                                                   << "";
        QTest::newRow("synced copy, this platform") << "/pos/party-photos/C1-customer_a.jpg"
                                                    << "";
        QTest::newRow("server reference") << "/api/v1/admin/party-assets/customer_a.jpg"
                                          << "";
        QTest::newRow("deleted pick") << "/pos/picks/c1.jpg"
                                      << "Foto customer belum tersedia di perangkat: C1";
    }

    void partyPhotoReferencesDecideTheUpload()
    {
        QFETCH(QString, photo);
        QFETCH(QString, failure);
        PictureSync f;
        f.saveSetting(QStringLiteral("customer_photo_C1"), photo);
        f.saveSetting(QStringLiteral("last_photo_sync_error"), QStringLiteral("lama"));
        f.scriptMasterData();

        QCOMPARE(f.syncFailure(), failure);
        QVERIFY(f.requestsUnder(QStringLiteral("/api/v1/admin/party-assets/")).isEmpty());
        // The saved "lama" error is replaced: cleared on success, and set to the failure text
        // otherwise.
        QCOMPARE(f.setting(QStringLiteral("last_photo_sync_error")), failure);
    }

    void partyUploadRefusals_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("conflict");
        const QString conflictText = QStringLiteral(
            "Foto customer (C1) berubah di perangkat lain. Buka Edit dan pilih ulang foto yang ingin digunakan.");
        const QString noAddress = QStringLiteral("Server tidak mengembalikan alamat foto customer.");
        // 409 marks a conflict with "1" and moves the base to the server's current address. The
        // other rows give no usable address: an empty reply, another kind, or a backslash. They
        // fail without a conflict, and the old base is kept.
        QTest::newRow("changed elsewhere") << FakeAnswer::json(409, "{}") << conflictText << "1";
        QTest::newRow("no reply") << FakeAnswer::reply(200) << noAddress << "";
        QTest::newRow("another kind") << FakeAnswer::json(200,
                                                          R"({"imageUrl":"/api/v1/admin/party-assets/supplier_a.jpg"})")
                                      << noAddress << "";
        QTest::newRow("backslash")
            << FakeAnswer::json(200, toJsonBytes(Json{{"imageUrl", "/api/v1/admin/party-assets/customer_..\\a.jpg"}}))
            << noAddress << "";
    }

    void partyUploadRefusals()
    {
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, failure);
        QFETCH(QString, conflict);
        PictureSync f;
        f.saveSetting(QStringLiteral("customer_photo_C1"),
                      writeFileBytes(f.folder.path() + QStringLiteral("/picks/c1.jpg"), jpeg()));
        f.saveSetting(QStringLiteral("customer_photo_base_C1"),
                      QStringLiteral("/api/v1/admin/party-assets/customer_old.jpg"));
        f.scriptMasterData();
        // The first answer serves the master-data pass. The second gives the server's current
        // address, which a conflict adopts as the new base.
        f.server.script(
            "GET", QStringLiteral("/api/v1/admin/customers"),
            {FakeAnswer::json(200, R"([{"id":"C1","name":"Budi"}])"),
             FakeAnswer::json(200, R"([{"id":"C1","image_url":"/api/v1/admin/party-assets/customer_theirs.jpg"}])")});
        f.server.script("POST", QStringLiteral("/api/v1/admin/party-assets/customer/C1"), answer);

        QCOMPARE(f.syncFailure(), failure);
        // The upload states the last known base, so the server can detect a change made elsewhere.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/admin/party-assets/customer/C1"))
                     .first()
                     .header("x-photo-base-url"),
                 QByteArray("/api/v1/admin/party-assets/customer_old.jpg"));
        QCOMPARE(f.setting(QStringLiteral("customer_photo_conflict_C1")),
                 conflict.isEmpty() ? QStringLiteral("<none>") : conflict);
        QCOMPARE(f.setting(QStringLiteral("customer_photo_base_C1")),
                 conflict.isEmpty() ? QStringLiteral("/api/v1/admin/party-assets/customer_old.jpg")
                                    : QStringLiteral("/api/v1/admin/party-assets/customer_theirs.jpg"));
        // The stored error names the kind and id and wraps the failure text.
        QCOMPARE(f.setting(QStringLiteral("last_photo_sync_error")),
                 QStringLiteral("Foto customer (C1): Bad state: ") + failure);
        // No photo is cached whichever way the upload is refused.
        QCOMPARE(filesIn(f.supportFolder(QStringLiteral("party-photos"))), QStringList());
        if (conflict.isEmpty())
            return;

        // Until the user picks a photo again, the record is refused without a request.
        f.server.clearRequests();
        QCOMPARE(f.syncFailure(), failure);
        QVERIFY(f.requestsUnder(QStringLiteral("/api/v1/admin/party-assets/")).isEmpty());
    }

    // After a 409, the lookup of the server's current address fails: 401, then a refused refresh.
    // The conflict flag is still recorded, and the base stays unset.
    void aFailedLookupStillRecordsTheConflict()
    {
        PictureSync f;
        f.saveSetting(QStringLiteral("customer_photo_C1"),
                      writeFileBytes(f.folder.path() + QStringLiteral("/picks/c1.jpg"), jpeg()));
        f.scriptMasterData();
        f.server.script("GET", QStringLiteral("/api/v1/admin/customers"),
                        {FakeAnswer::json(200, R"([{"id":"C1","name":"Budi"}])"), FakeAnswer::reply(401)});
        f.server.script("POST", QStringLiteral("/api/v1/auth/refresh"), FakeAnswer::json(400, "{}"));
        f.server.script("POST", QStringLiteral("/api/v1/admin/party-assets/customer/C1"), FakeAnswer::reply(409));

        QVERIFY(f.syncFailure().contains(QStringLiteral("berubah di perangkat lain")));
        QCOMPARE(f.setting(QStringLiteral("customer_photo_conflict_C1")), QStringLiteral("1"));
        QCOMPARE(f.setting(QStringLiteral("customer_photo_base_C1")), QStringLiteral("<none>"));
    }

    void nothingMovesOnAnUnlinkedInstallation()
    {
        PictureSync f;
        // Without a device id the sync still succeeds, but only the master-data GETs are sent: no
        // uploads, no picture downloads, and no product-images folder is created.
        f.deviceId.clear();
        f.sql(QStringLiteral("UPDATE products SET image_path = ? WHERE id = 'SKU-001'"),
              {writeFileBytes(f.folder.path() + QStringLiteral("/picks/teh.jpg"), jpeg())});
        f.saveSetting(QStringLiteral("customer_photo_C1"),
                      writeFileBytes(f.folder.path() + QStringLiteral("/picks/c1.jpg"), jpeg()));
        f.scriptMasterData(R"([{"id":"C1","name":"A","image_url":"/api/v1/admin/party-assets/customer_c1.jpg"}])",
                           R"([{"id":"P1","name":"Teh","price":1,"image_url":"/api/v1/products/images/p1.jpg"}])");

        QCOMPARE(f.syncFailure(), QString());
        for (const FakeRequest& request : f.server.requests())
            QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(f.requestsUnder(QStringLiteral("/api/v1/products/images/")).isEmpty());
        QVERIFY(f.requestsUnder(QStringLiteral("/api/v1/admin/party-assets/")).isEmpty());
        QVERIFY(!QFileInfo::exists(f.supportFolder(QStringLiteral("product-images"))));
    }
};

TESSALY_TEST(SyncImagesTest)
#include "sync_images_test.moc"
