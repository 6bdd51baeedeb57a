/*
 * Tests two ways a picture is stored. persistCompanyAsset copies a picture of kind logo or qris
 * unchanged into company-assets under the application support folder. preparePhotoAsset re-encodes
 * a photo as JPEG, scaled so that no side is longer than 1024 pixels, at a given target path. Each
 * test uses its own TempDataFolder, writes its input with writeFileBytes, and then either awaits
 * the task with awaitTask or reads its failure message with failureOf. Accepted cases check the
 * names, bytes and sizes of the stored files; refused ones check the message and that nothing was
 * written.
 */
#include "data/sync/photo_asset.h"
#include "core/app_error.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/file_bytes.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace tessaly;
using tessaly::testing::awaitTask;
using tessaly::testing::TempDataFolder;

namespace {

// Draws a filled RGB32 picture of the given size and encodes it in memory in the given Qt image
// format. qFatal stops the run if this Qt build cannot write that format, so a missing encoder
// never passes for a picture that the code under test refused.
QByteArray encodedPicture(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        qFatal("could not encode a %s test picture", format);
    return bytes;
}

// Qt reads GIF but cannot write it: a 1 x 1 GIF by hand.
QByteArray gifPicture()
{
    return QByteArray::fromHex(
        "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}

}  // namespace

class PhotoAssetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The stored extension follows the bytes, not the picked name: the JPEG picked as qris.png is
    // stored as .jpg. The last row pads a JPEG to 5'242'880 bytes, exactly 5 MiB, which is still
    // accepted.
    void storesTheCompanyPictureUnchanged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("pickedName");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extension");
        QTest::newRow("png logo") << encodedPicture({32, 16}, "png") << "logo.png"
                                  << "logo"
                                  << "png";
        QTest::newRow("jpeg named png") << encodedPicture({32, 16}, "jpeg") << "qris.png"
                                        << "qris"
                                        << "jpg";
        QTest::newRow("webp") << encodedPicture({32, 16}, "webp") << "logo.webp"
                              << "logo"
                              << "webp";
        // Appending zeros leaves the leading signature as it was. This row and the 5'242'881-byte
        // refusal below therefore differ only in size.
        QByteArray atLimit = encodedPicture({32, 16}, "jpeg");
        atLimit.append(5'242'880 - atLimit.size(), '\0');
        QTest::newRow("jpeg of exactly 5 MiB") << atLimit << "big.jpg"
                                               << "logo"
                                               << "jpg";
    }

    void storesTheCompanyPictureUnchanged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, pickedName);
        QFETCH(QString, kind);
        QFETCH(QString, extension);
        // The picked file sits directly in the temporary folder, while the store base is the
        // application support dir from the folder's platform services, so the source and the
        // stored copy are different files.
        TempDataFolder data;
        const QString base = data.platform().services.applicationSupportDir();
        const QString picked = writeFileBytes(QDir(data.path()).filePath(pickedName), bytes);

        const QString stored = awaitTask(persistCompanyAsset(picked, base, kind));

        const QFileInfo info(stored);
        QCOMPARE(info.absolutePath(), QDir(base).absoluteFilePath(QStringLiteral("company-assets")));
        // The stored name is the kind, then -local-, then a lowercase version 4 UUID, then the
        // extension from the row. In the UUID, the fixed 4 and the 8, 9, a or b digit are the
        // version and variant nibbles.
        const QRegularExpression name(QStringLiteral("^%1-local-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                                     "[0-9a-f]{12}\\.%2$")
                                          .arg(kind, extension));
        QVERIFY2(name.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
        // The bytes are equal, so a company picture is not re-encoded.
        QVERIFY(readFileBytes(stored) == bytes);

        // Storing the same file a second time gives a new path, because the UUID part differs.
        const QString second = awaitTask(persistCompanyAsset(picked, base, kind));
        QVERIFY(second != stored);
    }

    // One row per refusal. An unknown word and a kind with a path part both fail the kind check.
    // Empty bytes mean no file is written at all, and 5'242'881 bytes is one over the limit. GIF
    // is refused even though Qt can read it. A PNG cut to 40 bytes, a two-byte JPEG start and a
    // RIFF header naming WAVE all carry a known signature yet are refused, so the check looks
    // beyond the first bytes.
    void refusesABadCompanyPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QByteArray png = encodedPicture({8, 8}, "png");
        const QString notAPicture = QStringLiteral("Pilih gambar JPEG, PNG, atau WebP yang valid.");
        QTest::newRow("unknown kind") << png << "banner"
                                      << "Jenis gambar perusahaan tidak valid.";
        QTest::newRow("kind with a path") << png << "../logo"
                                          << "Jenis gambar perusahaan tidak valid.";
        QTest::newRow("missing file") << QByteArray() << "logo"
                                      << "File gambar tidak ditemukan.";
        QByteArray tooLarge = encodedPicture({32, 16}, "jpeg");
        tooLarge.append(5'242'881 - tooLarge.size(), '\0');
        QTest::newRow("one byte above 5 MiB") << tooLarge << "logo"
                                              << "Gambar perusahaan maksimal 5 MB.";
        QTest::newRow("gif") << gifPicture() << "logo" << notAPicture;
        QTest::newRow("png signature, broken body") << png.left(40) << "qris" << notAPicture;
        QTest::newRow("short jpeg signature") << QByteArray("\xFF\xD8", 2) << "logo" << notAPicture;
        QTest::newRow("riff but not webp") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << "logo" << notAPicture;
    }

    void refusesABadCompanyPicture()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TempDataFolder data;
        const QString base = data.platform().services.applicationSupportDir();
        const QString picked = QDir(data.path()).filePath(QStringLiteral("picked.png"));
        // For the missing-file row nothing is written, so picked.png does not exist.
        if (!bytes.isEmpty())
            writeFileBytes(picked, bytes);

        QCOMPARE(failureOf(persistCompanyAsset(picked, base, kind)), message);
        const QDir assets(QDir(base).filePath(QStringLiteral("company-assets")));
        // A refused picture leaves no file in company-assets. entryList on a folder that was never
        // created is also empty.
        QVERIFY(assets.entryList(QDir::Files).isEmpty());
    }

    // The longer side is scaled down to 1024 and the aspect ratio is kept. 4000 x 3000 gives 1024
    // x 768 (3000 x 1024 / 4000). 1025 x 10 gives 1024 x 10, since 9.99 rounds up. Pictures at or
    // below 1024 keep their size. A 5000 x 1 strip would scale to a height of 0.2048, but it keeps
    // one pixel.
    void reducesThePhotoToUploadSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("landscape") << QSize(4000, 3000) << QByteArray("png") << QSize(1024, 768);
        QTest::newRow("portrait") << QSize(3000, 4000) << QByteArray("jpeg") << QSize(768, 1024);
        QTest::newRow("just too wide") << QSize(1025, 10) << QByteArray("png") << QSize(1024, 10);
        QTest::newRow("at the limit") << QSize(1024, 1024) << QByteArray("webp") << QSize(1024, 1024);
        // BMP input is accepted here, although the company picture rows refuse any format other
        // than JPEG, PNG and WebP.
        QTest::newRow("small bmp") << QSize(20, 30) << QByteArray("bmp") << QSize(20, 30);
        QTest::newRow("thin strip keeps a pixel") << QSize(5000, 1) << QByteArray("png") << QSize(1024, 1);
    }

    void reducesThePhotoToUploadSize()
    {
        QFETCH(QSize, source);
        QFETCH(QByteArray, format);
        QFETCH(QSize, expected);
        TempDataFolder data;
        const QString sourceFile =
            writeFileBytes(QDir(data.path()).filePath(QStringLiteral("source")), encodedPicture(source, format));
        // The target lies in folders that the test itself never creates.
        const QString target = QDir(data.platform().services.applicationSupportDir())
                                   .filePath(QStringLiteral("party-photos/new/upload-1.jpg"));

        // The task returns the target path it wrote.
        QCOMPARE(awaitTask(preparePhotoAsset(sourceFile, target)), target);

        const QByteArray written = readFileBytes(target);
        // FF D8 is the JPEG start-of-image marker: each row's output is JPEG, whatever the source
        // format.
        QVERIFY(written.startsWith("\xFF\xD8"));
        const QImage result = QImage::fromData(written, "jpeg");
        QCOMPARE(result.size(), expected);
    }

    // 26'214'401 bytes is one over 25 MiB. Text and an empty file both fail to decode and share
    // one message; the empty row still writes an empty source file.
    void refusesAPhotoItCannotPrepare_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray tooLarge = encodedPicture({32, 16}, "jpeg");
        tooLarge.append(26'214'401 - tooLarge.size(), '\0');
        QTest::newRow("one byte above 25 MiB") << tooLarge << "Foto terlalu besar. Pilih gambar di bawah 25 MB.";
        QTest::newRow("text") << QByteArray("not a picture at all")
                              << "Foto tidak dapat dibaca. Pilih JPEG, PNG, atau WebP.";
        QTest::newRow("empty") << QByteArray() << "Foto tidak dapat dibaca. Pilih JPEG, PNG, atau WebP.";
    }

    void refusesAPhotoItCannotPrepare()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        TempDataFolder data;
        const QString sourceFile = writeFileBytes(QDir(data.path()).filePath(QStringLiteral("source.jpg")), bytes);
        const QString target = QDir(data.path()).filePath(QStringLiteral("out/photo.jpg"));

        QCOMPARE(failureOf(preparePhotoAsset(sourceFile, target)), message);
        // A refused photo leaves no file at the target.
        QVERIFY(!QFileInfo::exists(target));
    }
};

TESSALY_TEST(PhotoAssetTest)
#include "photo_asset_test.moc"
