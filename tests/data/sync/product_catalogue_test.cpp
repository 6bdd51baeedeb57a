/*
 * Tests the product catalogue helpers against a FakeCentralServer. catalogueProductName joins a
 * name with its quantity. lookUpCatalogueProduct asks the server about one barcode and turns the
 * answer into a CatalogueProduct. downloadCatalogueImage stores a picture under product-images. A
 * FakeClock supplies the time, so the eight-second lookup limit is reached by advancing the clock
 * rather than waiting. Failures show as an empty name or a nullopt path, not as errors.
 */
#include "data/sync/product_catalogue.h"

#include "core/fake_clock.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/fake_central_server.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Small valid PNG. It is called twice in one test, and that test's comparison needs both calls to
// give the same bytes.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Built fresh for each test: the fake server, a manual clock, and a temporary folder that the
// downloads write into.
struct CatalogueFixture {
    FakeCentralServer server;
    FakeClock clock;
    QTemporaryDir folder;

    CatalogueFixture() { server.trustInThisProcess(); }

    QString imageUrl(const QString& path) const { return server.baseUrl().toString() + path; }

    std::optional<QString> download(const QString& key, const QString& url)
    {
        return awaitTask(downloadCatalogueImage(clock, folder.path(), key, url));
    }

    // Where a downloaded picture should land: folder/product-images/fileName.
    QString storedPath(const QString& fileName) const
    {
        return QDir(QDir(folder.path()).filePath("product-images")).filePath(fileName);
    }
};

}  // namespace

class ProductCatalogueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The quantity is appended after a space. It is left off when the name already holds it
    // ignoring case (350ml against 350ML). With no quantity the name stands alone. An empty name
    // gives nullopt, which value_or turns into the empty expected text.
    void names_data()
    {
        QTest::addColumn<QString>("productName");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("name");
        QTest::newRow("quantity added") << "Teh Botol"
                                        << "350 ml"
                                        << "Teh Botol 350 ml";
        QTest::newRow("quantity already in the name") << "Teh Botol 350ml"
                                                      << "350ML"
                                                      << "Teh Botol 350ml";
        QTest::newRow("no quantity") << "Teh Botol"
                                     << ""
                                     << "Teh Botol";
        QTest::newRow("no name") << ""
                                 << "350 ml"
                                 << "";
    }

    void names()
    {
        QFETCH(QString, productName);
        QFETCH(QString, quantity);
        QFETCH(QString, name);
        QCOMPARE(catalogueProductName(productName, quantity).value_or(QString()), name);
    }

    // The query names exactly three fields. The padded name is trimmed, the numeric quantity 500
    // is read as text, and a null image URL becomes an empty string.
    void theLookupAsksForThreeFieldsAndReadsANumericQuantity()
    {
        CatalogueFixture f;
        f.server.script("GET", "/api/v2/product/8992?fields=product_name,quantity,image_front_url",
                        FakeAnswer::json(200, R"({"product":{"product_name":" Aqua ","quantity":500,)"
                                              R"("image_front_url":null}})"));
        const CatalogueProduct found = awaitTask(lookUpCatalogueProduct(f.clock, f.server.baseUrl(), "8992"));
        QCOMPARE(found.name, std::optional<QString>("Aqua 500"));
        QCOMPARE(found.imageUrl, QString());
        const FakeRequest request = f.server.requests().constFirst();
        QCOMPARE(request.header("User-Agent"), QByteArray("TessalyPOS/1.1"));
    }

    // The slash and space in the barcode are percent-encoded as %2F and %20, so the barcode stays
    // one path segment. The file name replaces both with underscores and adds .jpg.
    void aSlashInTheBarcodeIsEncodedAndKeptOutOfTheFileName()
    {
        CatalogueFixture f;
        awaitTask(lookUpCatalogueProduct(f.clock, f.server.baseUrl(), "12/34 5"));
        QCOMPARE(f.server.requests().constFirst().target,
                 QStringLiteral("/api/v2/product/12%2F34%205?fields=product_name,quantity,image_front_url"));
        QCOMPARE(catalogueImageFileName("12/34 5"), QStringLiteral("12_34_5.jpg"));
    }

    // Each answer must give an empty result: an error status, a top-level list, HTML, a name that
    // is not text, or a body longer than kMaxCatalogueAnswerBytes. In the last case the filler
    // alone reaches the cap and the surrounding JSON goes past it.
    void answersThatAreNoAnswer_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::newRow("404") << FakeAnswer::json(404, R"({"product":{"product_name":"Aqua"}})");
        QTest::newRow("a list") << FakeAnswer::json(200, R"([{"product":{"product_name":"Aqua"}}])");
        QTest::newRow("no JSON") << FakeAnswer::reply(200, "<html>Aqua</html>", "text/html");
        QTest::newRow("a name that is no text") << FakeAnswer::json(200, R"({"product":{"product_name":7}})");
        QTest::newRow("larger than the cap") << FakeAnswer::json(
            200, R"({"product":{"product_name":"Aqua","x":")" + QByteArray(kMaxCatalogueAnswerBytes, 'a') + R"("}})");
    }

    void answersThatAreNoAnswer()
    {
        QFETCH(FakeAnswer, answer);
        CatalogueFixture f;
        f.server.script("GET", "/api/v2/product/1", answer);
        const CatalogueProduct found = awaitTask(lookUpCatalogueProduct(f.clock, f.server.baseUrl(), "1"));
        QVERIFY(!found.name);
        QVERIFY(found.imageUrl.isEmpty());
    }

    // The stalled answer never arrives. 7999 ms leaves the task pending, and the next millisecond
    // ends it with an empty result.
    void theLookupGivesUpAfterEightSeconds()
    {
        CatalogueFixture f;
        f.server.script("GET", "/api/v2/product/1", FakeAnswer::stall());
        QCoro::Task<CatalogueProduct> asking = lookUpCatalogueProduct(f.clock, f.server.baseUrl(), "1");
        // Waiting until the request is seen makes sure the lookup has started before time moves.
        EVENTUALLY_COMPARE(f.server.requests().size(), 1);
        f.clock.advance(7'999ms);
        QVERIFY(!asking.isReady());
        f.clock.advance(1ms);
        QVERIFY(!awaitTask(std::move(asking)).name);
    }

    void aPictureIsStoredUnderTheProductImages()
    {
        CatalogueFixture f;
        f.server.script("GET", "/img/front.png", FakeAnswer::reply(200, pngBytes(), "image/png"));
        // The key 89/92 becomes the file name 89_92.jpg even though the picture is a PNG, and the
        // bytes are stored unchanged.
        const std::optional<QString> path = f.download("89/92", f.imageUrl("/img/front.png"));
        QCOMPARE(path, std::optional<QString>(f.storedPath("89_92.jpg")));
        QFile stored(*path);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), pngBytes());
    }

    // None of these is stored: bytes that are no picture despite an image content type, a PNG
    // padded past 5 MiB, a redirect, a 404, and a URL switched to http.
    void picturesThatAreNotStored_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<bool>("overHttp");
        QTest::newRow("no image") << "/img/a" << FakeAnswer::reply(200, "not a picture", "image/jpeg") << false;
        QTest::newRow("larger than 5 MiB")
            << "/img/b" << FakeAnswer::reply(200, pngBytes() + QByteArray(5 * 1024 * 1024, '\0'), "image/png") << false;
        QTest::newRow("a redirect") << "/img/c"
                                    << FakeAnswer::reply(302).withHeader("Location", "http://127.0.0.1:1/img.png")
                                    << false;
        QTest::newRow("404") << "/img/d" << FakeAnswer::reply(404) << false;
        QTest::newRow("plain http") << "/img/e" << FakeAnswer::reply(200, pngBytes(), "image/png") << true;
    }

    void picturesThatAreNotStored()
    {
        QFETCH(QString, path);
        QFETCH(FakeAnswer, answer);
        QFETCH(bool, overHttp);
        CatalogueFixture f;
        f.server.script("GET", path, answer);
        QString url = f.imageUrl(path);
        if (overHttp)
            url.replace("https://", "http://");
        QCOMPARE(f.download("1", url), std::nullopt);
        QVERIFY(!QFile::exists(f.storedPath("1.jpg")));
        // The http row must fail before any request reaches the server.
        if (overHttp)
            QVERIFY(f.server.requests().isEmpty());
    }
};

TESSALY_TEST(ProductCatalogueTest)

#include "product_catalogue_test.moc"
