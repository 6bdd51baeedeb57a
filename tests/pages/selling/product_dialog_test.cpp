/*
 * Tests runProductDialog against the fixture's scripted actions. Those actions answer the form
 * through fillForm and record what the dialog did: notices, form titles, shown texts, locked
 * fields, reason titles, the refusal text and reload count. The cases cover the cashier's add-only
 * rule, the defaults of a new product, each validation refusal, number parsing, reason prompts on
 * sensitive edits, a cancelled reason, a database refusal, image handling when the upload fails,
 * and the shape of the upload request. Results are read back from ProductStore rather than from
 * workspace data, so each test sees what actually reached the database.
 */
#include "pages/selling/product_dialog.h"

#include "selling_fixture.h"

#include "data/database/product_store.h"
#include "data/sync/sync_service.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Finds a form widget by object name; the loop does not stop early, so the last match wins.
void setField(const QList<QWidget*>& fields, const QString& name, const QString& text)
{
    QWidget* field = nullptr;
    for (QWidget* candidate : fields) {
        if (candidate->objectName() == name)
            field = candidate;
    }
    // On failure QVERIFY2 returns only from this helper; the failure is still recorded for the
    // running test.
    QVERIFY2(field, qPrintable(name));
    // A field that is not itself a FormField, such as a wrapper around one, gets the text through
    // its first FormField descendant.
    if (auto* input = qobject_cast<FormField*>(field))
        input->setText(text);
    else
        field->findChild<FormField*>()->setText(text);
}

// Fills the fields named in pairs (name, text) when the form opens.
std::function<void(QList<QWidget*>)> filling(QList<std::pair<QString, QString>> values)
{
    // Pairs are applied in order, so a later pair for the same field overrides an earlier one.
    return [values](const QList<QWidget*>& fields) {
        for (const auto& [name, text] : values)
            setField(fields, name, text);
    };
}

std::optional<Product> storedProduct(SellingFixture& f, const QString& id)
{
    // Reads every product of BRANCH-001 straight from the database and returns the one with the
    // given id, or nullopt when none matches.
    for (const Product& product : awaitTask(ProductStore(f.database).products(QStringLiteral("BRANCH-001")))) {
        if (product.id == id)
            return product;
    }
    return std::nullopt;
}

}  // namespace

class ProductDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCashierMayOnlyAdd()
    {
        SellingFixture f(QStringLiteral("Kasir"));
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh"), 5000, 3);
        const Product existing = f.workspace->data().productList.first();
        // A cashier opening an existing product gets a notice and no form at all.
        QCOMPARE(awaitTask(runProductDialog(*f.workspace, *f.actions, existing)), std::nullopt);
        QCOMPARE(f.actions->notices,
                 QStringList{QStringLiteral("Kasir hanya dapat menambahkan produk baru. Perubahan dan penghapusan "
                                            "produk memerlukan hak Supervisor atau Pemilik.")});
        QVERIFY(f.actions->formTitles.isEmpty());
        // Adding a new product is still allowed and opens the form titled "Tambah Produk".
        awaitTask(runProductDialog(*f.workspace, *f.actions, std::nullopt));
        QCOMPARE(f.actions->formTitles, QStringList{QStringLiteral("Tambah Produk")});
    }

    void aNewProductStartsFromTheDefaults()
    {
        SellingFixture f;
        // The first of the three prefill values is expected back as the barcode field's text,
        // "899".
        awaitTask(runProductDialog(*f.workspace, *f.actions, std::nullopt, {QStringLiteral("899"), {}, {}}));
        const QHash<QString, QString>& shown = f.actions->shownTexts;
        // Exactly ten fields report a shown text.
        QCOMPARE(shown.size(), 10);
        const QString sku = shown.value(QStringLiteral("productSku"));
        // "SKU-" and the epoch milliseconds without their first seven digits.
        QVERIFY(sku.startsWith(QStringLiteral("SKU-")));
        QCOMPARE(sku.size(), 10);
        // On a new product only the image field is locked; the SKU stays editable.
        QCOMPARE(f.actions->lockedFields, QSet<QString>{QStringLiteral("productImageField")});
        QCOMPARE(shown.value(QStringLiteral("productBarcode")), QStringLiteral("899"));
        QCOMPARE(shown.value(QStringLiteral("productCategory")), QStringLiteral("Umum"));
        QCOMPARE(shown.value(QStringLiteral("productUnit")), QStringLiteral("pcs"));
        QCOMPARE(shown.value(QStringLiteral("productCost")), QStringLiteral("0"));
        // Price starts empty while cost and stock start at "0", so the seller must type a price.
        QCOMPARE(shown.value(QStringLiteral("productPrice")), QString());
        QCOMPARE(shown.value(QStringLiteral("productStock")), QStringLiteral("0"));
        QCOMPARE(shown.value(QStringLiteral("productMinimum")), QStringLiteral("5"));
    }

    void theChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        // " P1 " carries spaces around the listed SKU, so the duplicate check must trim before
        // comparing.
        QTest::newRow("SKU of a listed product") << "productSku"
                                                 << " P1 "
                                                 << "SKU sudah digunakan. Masukkan SKU lain.";
        QTest::newRow("empty SKU") << "productSku"
                                   << " "
                                   << "SKU produk wajib diisi.";
        QTest::newRow("empty name") << "productName"
                                    << "  "
                                    << "Nama produk wajib diisi.";
        QTest::newRow("empty category") << "productCategory"
                                        << ""
                                        << "Kategori wajib diisi.";
        QTest::newRow("empty unit") << "productUnit"
                                    << ""
                                    << "Satuan wajib diisi.";
        QTest::newRow("empty price") << "productPrice"
                                     << ""
                                     << "Harga modal dan harga jual harus berupa angka nol atau lebih.";
        // "1,2,3" is not a number even though a single comma is read as a decimal separator.
        QTest::newRow("stock no number") << "productStock"
                                         << "1,2,3"
                                         << "Stok dan batas minimum harus berupa angka nol atau lebih.";
        // The barcode refusal names the product that already uses the barcode.
        QTest::newRow("barcode of another product") << "productBarcode"
                                                    << "8991001"
                                                    << "Barcode sudah digunakan oleh Teh Botol.";
    }

    void theChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 3, QStringLiteral("8991001"));
        // The first three pairs make a valid new product, P2 "Kopi" priced 0, and the row's pair
        // comes last so it replaces one of them or adds the failing field.
        f.actions->fillForm = filling({{QStringLiteral("productSku"), QStringLiteral("P2")},
                                       {QStringLiteral("productName"), QStringLiteral("Kopi")},
                                       {QStringLiteral("productPrice"), QStringLiteral("0")},
                                       {field, text}});
        // A refused form yields no product, records the refusal text and stores nothing under P2.
        QCOMPARE(awaitTask(runProductDialog(*f.workspace, *f.actions, std::nullopt)), std::nullopt);
        QCOMPARE(f.actions->refusal, std::optional<QString>(refusal));
        QCOMPARE(storedProduct(f, QStringLiteral("P2")), std::nullopt);
    }

    void priceZeroIsAcceptedAndAStockWithACommaIsReal()
    {
        SellingFixture f;
        // Name " Kopi " is stored trimmed as "Kopi"; "2,5" with a comma and "1.5" with a dot are
        // both read as decimals, 2.5 and 1.5.
        f.actions->fillForm = filling({{QStringLiteral("productSku"), QStringLiteral("P2")},
                                       {QStringLiteral("productName"), QStringLiteral(" Kopi ")},
                                       {QStringLiteral("productPrice"), QStringLiteral("0")},
                                       {QStringLiteral("productStock"), QStringLiteral("2,5")},
                                       {QStringLiteral("productMinimum"), QStringLiteral("1.5")}});
        const std::optional<Product> saved = awaitTask(runProductDialog(*f.workspace, *f.actions, std::nullopt));
        QVERIFY(saved);
        const std::optional<Product> stored = storedProduct(f, QStringLiteral("P2"));
        QVERIFY(stored);
        QCOMPARE(stored->name, QStringLiteral("Kopi"));
        QCOMPARE(stored->price, qint64(0));
        QCOMPARE(stored->stock, 2.5);
        QCOMPARE(stored->minStock, 1.5);
        // A new product never asks for a reason, and one successful save reloads the workspace
        // once.
        QVERIFY(f.actions->reasonTitles.isEmpty());
        QCOMPARE(f.actions->reloads, 1);
    }

    void editingAsksAReasonForSensitiveChanges_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // Changing only the name needs no reason; an empty title means no reason prompt.
        QTest::newRow("name only") << "productName"
                                   << "Teh Manis"
                                   << "";
        QTest::newRow("cost only") << "productCost"
                                   << "3500"
                                   << "Alasan perubahan harga";
        QTest::newRow("price") << "productPrice"
                               << "5500"
                               << "Alasan perubahan harga";
        // A stock change gets the wider title "Alasan perubahan harga / stok", while a cost or
        // price change gets the price title.
        QTest::newRow("stock") << "productStock"
                               << "7"
                               << "Alasan perubahan harga / stok";
    }

    void editingAsksAReasonForSensitiveChanges()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, title);
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 3, QStringLiteral("8991001"));
        f.actions->fillForm = filling({{field, text}});
        const Product old = f.workspace->data().productList.first();
        // Only the row's field is filled; the other fields keep the product's values.
        QVERIFY(awaitTask(runProductDialog(*f.workspace, *f.actions, old)));
        QCOMPARE(f.actions->formTitles, QStringList{QStringLiteral("Edit Produk")});
        // In edit mode the SKU is locked, and a stock of 3 is shown as "3.0".
        QVERIFY(f.actions->lockedFields.contains(QStringLiteral("productSku")));
        QCOMPARE(f.actions->shownTexts.value(QStringLiteral("productStock")), QStringLiteral("3.0"));
        QCOMPARE(f.actions->reasonTitles, title.isEmpty() ? QStringList() : QStringList{title});
    }

    void aCancelledReasonSavesNothing()
    {
        SellingFixture f;
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 3);
        f.actions->fillForm = filling({{QStringLiteral("productStock"), QStringLiteral("9")}});
        // Resetting the scripted reason makes the reason prompt come back empty, as if cancelled.
        f.actions->reason.reset();
        QCOMPARE(awaitTask(runProductDialog(*f.workspace, *f.actions, f.workspace->data().productList.first())),
                 std::nullopt);
        QCOMPARE(f.actions->notices, QStringList{QStringLiteral("Alasan wajib diisi untuk perubahan sensitif")});
        // The stock in the database stays 3, not the 9 typed into the form.
        QCOMPARE(storedProduct(f, QStringLiteral("P1"))->stock, 3.0);
    }

    void aRefusedSaveIsANoticeAndNothingMore()
    {
        SellingFixture f;
        // The database keeps barcodes unique among active products; the check cannot see this one.
        f.addProduct(QStringLiteral("P1"), QStringLiteral("Teh Botol"), 5000, 3, QStringLiteral("8991001"));
        f.sql(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON products BEGIN SELECT RAISE(ABORT, 'disk penuh'); END"));
        f.actions->fillForm = filling({{QStringLiteral("productSku"), QStringLiteral("P2")},
                                       {QStringLiteral("productName"), QStringLiteral("Kopi")},
                                       {QStringLiteral("productPrice"), QStringLiteral("1000")}});
        QCOMPARE(awaitTask(runProductDialog(*f.workspace, *f.actions, std::nullopt)), std::nullopt);
        QCOMPARE(f.actions->notices.size(), 1);
        // The single notice carries the database's message, and no reload follows the failed save.
        QVERIFY(f.actions->notices.first().contains(QStringLiteral("disk penuh")));
        QCOMPARE(f.actions->reloads, 0);
        QCOMPARE(storedProduct(f, QStringLiteral("P2")), std::nullopt);
    }

    void anImageChosenOfflineKeepsTheLocalPicture_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("noticeStart");
        // Unlinked, the notice starts with this text and continues after the colon.
        QTest::newRow("signed in locally") << false << "Produk tersimpan, tetapi gambar belum tersinkron: ";
        QTest::newRow("upload refused")
            << true << "Produk tersimpan, tetapi gambar belum terkirim. Periksa koneksi lalu pilih gambar lagi.";
    }

    void anImageChosenOfflineKeepsTheLocalPicture()
    {
        QFETCH(bool, linked);
        QFETCH(QString, noticeStart);
        SellingFixture f(QStringLiteral("Pemilik"), linked);
        // Every image upload is answered 503, so the upload fails in both rows.
        f.server.script("POST", QStringLiteral("/api/v1/products/upload-image"), FakeAnswer::reply(503));
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("kopi.png"));
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        image.save(picture);
        f.actions->fillForm = filling({{QStringLiteral("productImageField"), picture},
                                       {QStringLiteral("productSku"), QStringLiteral("P2")},
                                       {QStringLiteral("productName"), QStringLiteral("Kopi")},
                                       {QStringLiteral("productPrice"), QStringLiteral("1000")}});
        // The product is still saved and its imagePath is the local picture file.
        QVERIFY(awaitTask(runProductDialog(*f.workspace, *f.actions, std::nullopt)));
        QCOMPARE(f.actions->notices.size(), 1);
        QVERIFY2(f.actions->notices.first().startsWith(noticeStart), qPrintable(f.actions->notices.first()));
        QCOMPARE(storedProduct(f, QStringLiteral("P2"))->imagePath, picture);
    }

    void anUploadedImageIsSentAsTheServerExpects()
    {
        SellingFixture f(QStringLiteral("Pemilik"), true);
        f.server.script("POST", QStringLiteral("/api/v1/products/upload-image"),
                        FakeAnswer::json(200, R"({"imageUrl":""})"));
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("kopi.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        image.save(picture);
        const std::optional<QString> address =
            awaitTask(f.workspace->sync().uploadProductImage(picture, QStringLiteral("P2")));
        QCOMPARE(address, std::nullopt);
        const QList<FakeRequest> uploads = f.server.requestsTo(QStringLiteral("/api/v1/products/upload-image"));
        QCOMPARE(uploads.size(), 1);
        // The upload is expected to carry an Idempotency-Key starting "image-" and the session
        // header "access-1".
        QVERIFY(uploads.first().header("Idempotency-Key").startsWith("image-"));
        QCOMPARE(uploads.first().header("X-User-Session"), QByteArray("access-1"));
        // The multipart body must hold a productId part with the id and a file part named after
        // the file, sent as application/octet-stream.
        QVERIFY(uploads.first().body.contains("name=\"productId\"\r\n\r\nP2"));
        QVERIFY(uploads.first().body.contains("filename=\"kopi.png\"\r\nContent-Type: application/octet-stream"));
    }
};

TESSALY_TEST(ProductDialogTest)
#include "product_dialog_test.moc"
