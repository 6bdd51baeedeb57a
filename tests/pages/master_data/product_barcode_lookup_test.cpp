/*
 * Tests productFromBarcode, which looks a barcode up in a product catalogue, posts a notice on the
 * shell and passes the resulting suggestions to a dialog callback whose answer becomes the result.
 * LookupFixture logs in as the admin user, saves the catalogue URL setting (the fake server unless
 * a URL is given), records what the dialog was offered and answers with a made-up product unless
 * save is false. Each test scripts the fake server, runs the lookup through awaitTask and checks
 * notices, suggestions and the returned product. Stalled answers are ended by advancing the
 * fixture clock rather than by waiting in real time.
 */
#include "pages/master_data/product_barcode_lookup.h"

#include "data/database/settings_store.h"
#include "data/sync/product_catalogue.h"
#include "master_page_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Expected notice whenever no name comes back: an empty name, a 404, an unreachable host and a
// timeout all produce it.
const QString kNotFound =
    QStringLiteral("Nama tidak ditemukan di katalog. Barcode sudah diisikan; lengkapi nama produk.");

// Builds a small real JPEG so the scripted image download serves decodable picture bytes.
QByteArray jpegBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

struct LookupFixture : MasterPageFixture {
    // What the product dialog was offered; it saves a product only when told to.
    std::optional<ProductSuggestions> offered;
    bool save = true;

    // An empty catalogUrl means the fake server's base URL; the no-network case relies on this
    // setting to send the lookup elsewhere.
    explicit LookupFixture(const QString& catalogUrl = {})
    {
        open("USR-ADM", "Admin");
        SettingsStore settings(database);
        awaitTask(settings.saveSetting(kProductCatalogUrlSetting,
                                       catalogUrl.isEmpty() ? server.baseUrl().toString() : catalogUrl));
    }

    // The lambda captures this, so the fixture must outlive the returned task; the barcode is
    // taken by value so the suspended coroutine keeps its own copy.
    QCoro::Task<std::optional<Product>> start(QString barcode)
    {
        return productFromBarcode(*workspace, *shell, barcode, [this](ProductSuggestions suggestions) {
            offered = suggestions;
            return dialogAnswer(save, suggestions);
        });
    }

    // A static coroutine with by-value parameters keeps save and suggestions in its own frame
    // instead of reading the lambda's state after suspension.
    static QCoro::Task<std::optional<Product>> dialogAnswer(bool save, ProductSuggestions suggestions)
    {
        if (!save)
            co_return std::nullopt;
        Product saved;
        saved.id = QStringLiteral("PRD-1");
        // With nothing offered, the saved name falls back to "Baru" and the barcode to an empty
        // string.
        saved.name = suggestions.name.value_or(QStringLiteral("Baru"));
        saved.barcode = suggestions.barcode.value_or(QString());
        co_return saved;
    }

    void scriptProduct(const QString& barcode, const QByteArray& product)
    {
        // Wraps the product JSON under "product": scriptProduct("8992", X) answers GET
        // /api/v2/product/8992 with {"product":X}.
        server.script("GET", "/api/v2/product/" + barcode, FakeAnswer::json(200, R"({"product":)" + product + "}"));
    }
};

}  // namespace

class ProductBarcodeLookupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFoundNameIsOfferedWithTheBarcode()
    {
        LookupFixture f;
        // Name and quantity are joined in the offer: "Aqua" with 500 becomes "Aqua 500".
        f.scriptProduct("8992", R"({"product_name":"Aqua","quantity":500})");
        const std::optional<Product> saved = awaitTask(f.start("8992"));
        QCOMPARE(f.shell->notices, QStringList{"Nama ditemukan: Aqua 500. Periksa sebelum menyimpan."});
        QVERIFY(f.offered);
        QCOMPARE(f.offered->barcode, std::optional<QString>("8992"));
        QCOMPARE(f.offered->name, std::optional<QString>("Aqua 500"));
        QCOMPARE(f.offered->imagePath, std::nullopt);
        QCOMPARE(saved->name, QStringLiteral("Aqua 500"));
    }

    void aPictureWithoutANameIsStoredAndOffered()
    {
        LookupFixture f;
        f.server.script("GET", "/img/front.jpg", FakeAnswer::reply(200, jpegBytes(), "image/jpeg"));
        // The image URL points back at the fake server, so the download is answered by the image
        // script above.
        f.scriptProduct("8993", R"({"product_name":"","image_front_url":")" + f.server.baseUrl().toEncoded() +
                                    R"(/img/front.jpg"})");
        // The dialog cancels, so the lookup yields nullopt.
        f.save = false;
        const std::optional<Product> saved = awaitTask(f.start("8993"));
        QCOMPARE(saved, std::nullopt);
        QCOMPARE(f.shell->notices, QStringList{kNotFound});
        QCOMPARE(f.offered->barcode, std::optional<QString>("8993"));
        QCOMPARE(f.offered->name, std::nullopt);
        QVERIFY(f.offered->imagePath);
        // The downloaded picture is stored under product-images and named after the barcode.
        QVERIFY(f.offered->imagePath->endsWith("product-images/8993.jpg"));
        // A cancelled dialog leaves the picture where it was stored.
        QVERIFY(QFile::exists(*f.offered->imagePath));
    }

    void noAnswerGivesTheBarcodeAlone_data()
    {
        QTest::addColumn<bool>("reachable");
        // No product is scripted, so the reachable row gets a 404 from the fake server.
        QTest::newRow("404") << true;
        QTest::newRow("no network") << false;
    }

    void noAnswerGivesTheBarcodeAlone()
    {
        QFETCH(bool, reachable);
        // The no-network row sets the catalogue URL to local port 1 so the request never reaches
        // the fake server.
        LookupFixture f(reachable ? QString() : QStringLiteral("https://127.0.0.1:1"));
        const std::optional<Product> saved = awaitTask(f.start("8994"));
        // The dialog still saves, so a product comes back even without a catalogue answer.
        QVERIFY(saved);
        QCOMPARE(f.shell->notices, QStringList{kNotFound});
        QCOMPARE(f.offered->barcode, std::optional<QString>("8994"));
        QCOMPARE(f.offered->name, std::nullopt);
        QCOMPARE(f.offered->imagePath, std::nullopt);
    }

    void aTimeOutGivesTheBarcodeAlone()
    {
        LookupFixture f;
        f.server.script("GET", "/api/v2/product/8995", FakeAnswer::stall());
        QCoro::Task<std::optional<Product>> asking = f.start("8995");
        // Waits until the request has reached the server before moving the clock, so the advance
        // cannot happen before the request is in flight.
        EVENTUALLY_VERIFY(!f.server.requestsTo("/api/v2/product/8995").isEmpty());
        // Advancing the fake clock by 8 s ends the stalled request and the lookup continues with
        // the barcode alone.
        f.clock.advance(8s);
        awaitTask(std::move(asking));
        QCOMPARE(f.shell->notices, QStringList{kNotFound});
        QCOMPARE(f.offered->barcode, std::optional<QString>("8995"));
    }

    void nothingHappensOnceTheWorkspaceIsGone()
    {
        LookupFixture f;
        f.server.script("GET", "/api/v2/product/8996", FakeAnswer::stall());
        QCoro::Task<std::optional<Product>> asking = f.start("8996");
        EVENTUALLY_VERIFY(!f.server.requestsTo("/api/v2/product/8996").isEmpty());
        // Destroying the workspace mid-request must make the lookup return nullopt without opening
        // the dialog or posting a notice.
        f.workspace.reset();
        f.clock.advance(8s);
        QCOMPARE(awaitTask(std::move(asking)), std::nullopt);
        QVERIFY(!f.offered);
        QVERIFY(f.shell->notices.isEmpty());
    }
};

TESSALY_TEST(ProductBarcodeLookupTest)

#include "product_barcode_lookup_test.moc"
