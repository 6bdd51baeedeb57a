/*
 * Checks userNotice, which rewrites a raw failure message into a user-facing notice in Indonesian
 * or English. Per the rows, leading Exception and Bad state prefixes are dropped in any case and
 * repeatedly, and a short context before the colon is kept. A three-digit HTTP status picks a
 * fixed notice, a small JSON 422 body can pass a known error text through, and bracketed
 * connection, timeout and cancel markers are replaced. The expected texts shared by several rows
 * sit in the anonymous namespace.
 */
#include "domain/user_notice.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// Paired Indonesian and English notices; the english flag chooses between them.
const QString conflictId = QStringLiteral("Data telah berubah. Muat ulang sebelum mencoba lagi.");
const QString conflictEn = QStringLiteral("The data has changed. Refresh it before trying again.");
const QString otherId = QStringLiteral("Layanan sementara tidak tersedia. Coba lagi beberapa saat.");
const QString genericId = QStringLiteral("Data belum memenuhi syarat untuk tindakan ini. Periksa kembali aturannya.");
const QString genericEn = QStringLiteral("The data does not meet the requirements for this action.");
const QString overlapId = QStringLiteral(
    "Promo bertabrakan dengan promo aktif. Ubah periode atau cakupan, atau nonaktifkan promo yang bertabrakan.");
const QString overlapEn = QStringLiteral(
    "This promotion overlaps an active promotion. Change its dates or scope, or deactivate the overlapping "
    "promotion.");

}  // namespace

class UserNoticeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void notices_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("notice");

        // The context before the colon is kept in front of the notice in both languages; only the
        // notice is translated.
        QTest::newRow("409 with context")
            << "Bad state: Sinkronisasi gagal: HTTP 409" << false << "Sinkronisasi gagal: " + conflictId;
        QTest::newRow("409 with context, English")
            << "Bad state: Sinkronisasi gagal: HTTP 409" << true << "Sinkronisasi gagal: " + conflictEn;
        QTest::newRow("500 without context") << "Exception: HTTP 500" << false << otherId;
        QTest::newRow("500 English") << "Exception: HTTP 500" << true
                                     << "The service is temporarily unavailable. Please try again shortly.";
        QTest::newRow("400") << "HTTP 400" << false
                             << "Permintaan belum dapat diproses. Periksa pilihan, lalu coba lagi.";
        QTest::newRow("401 English") << "http 401" << true
                                     << "Your session has expired. Sign in again while connected to the internet.";
        QTest::newRow("403") << "Gagal: HTTP 403 Forbidden" << false
                             << "Gagal: Tindakan ini memerlukan pengguna dengan hak akses yang sesuai.";
        QTest::newRow("404 English") << "HTTP 404" << true
                                     << "The requested data is unavailable. Refresh and try again.";
        // A double space between HTTP and the code still counts as a status.
        QTest::newRow("429") << "HTTP  429" << false << "Layanan sedang sibuk. Coba lagi beberapa saat.";
        QTest::newRow("prefixes in any case, repeated")
            << "exception: BAD STATE: Simpan: HTTP 409" << false << "Simpan: " + conflictId;
        // Only whole prefix words are dropped: 'SocketException:' stays, and with no status the
        // text comes back unchanged.
        QTest::newRow("word ending in Exception is kept")
            << "SocketException: koneksi putus" << false << "SocketException: koneksi putus";
        QTest::newRow("no status, prefix removed")
            << "Bad state: Stok produk tidak mencukupi" << false << "Stok produk tidak mencukupi";
        // A status needs exactly three digits after the word HTTP. Both '4040' and 'HTTPS' leave
        // the text as it is, though the prefix still goes.
        QTest::newRow("four digits are no status") << "Bad state: HTTP 4040" << false << "HTTP 4040";
        QTest::newRow("HTTPS is no status") << "HTTPS 404" << false << "HTTPS 404";
        // The colon at index 59 keeps its 59-character context, while at index 60 the context is
        // dropped. So a context is kept only when it is shorter than 60 characters.
        QTest::newRow("colon at position 59 keeps the context") << QString(59, QLatin1Char('a')) + ": HTTP 409" << false
                                                                << QString(59, QLatin1Char('a')) + ": " + conflictId;
        QTest::newRow("colon at position 60 drops the context")
            << QString(60, QLatin1Char('a')) + ": HTTP 409" << false << conflictId;
        // An empty or blank context is dropped rather than leaving a leading colon.
        QTest::newRow("leading colon") << ": HTTP 409" << false << conflictId;
        QTest::newRow("blank context") << "   : HTTP 409" << false << conflictId;

        const QString refused = QStringLiteral("Server menolak permintaan (HTTP 422)");
        // A known Indonesian error text in a 422 JSON body is shown with a full stop added. In
        // English the generic English notice is used instead, after the same context.
        QTest::newRow("422 known text") << refused + R"(: {"error":"Promosi tidak ditemukan"})" << false
                                        << refused + ": Promosi tidak ditemukan.";
        QTest::newRow("422 known text in English")
            << refused + R"(: {"error":"Promosi tidak ditemukan"})" << true << refused + ": " + genericEn;
        // A body directly after the colon, with no space, is still read.
        QTest::newRow("422 other known text") << refused + R"(:{"error":"Pilih satu produk untuk promosi"})" << false
                                              << refused + ": Pilih satu produk untuk promosi.";
        // An overlap error is recognised by its leading words followed by a blank; the promotion
        // identifier after them is not shown.
        QTest::newRow("422 overlap") << refused + R"(: {"error":"Promosi bertabrakan dengan PROMO-1"})" << false
                                     << refused + ": " + overlapId;
        QTest::newRow("422 overlap English")
            << refused + R"(: {"error":"Promosi bertabrakan dengan PROMO-1"})" << true << refused + ": " + overlapEn;
        // Without the blank after the leading words, the generic notice is chosen instead.
        QTest::newRow("422 overlap needs the blank")
            << refused + R"(: {"error":"Promosi bertabrakan dengan"})" << false << refused + ": " + genericId;
        QTest::newRow("422 unknown error") << refused + R"(: {"error":"Lain"})" << false << refused + ": " + genericId;
        QTest::newRow("422 not JSON") << refused + ": bukan json" << false << refused + ": " + genericId;
        // With no colon and no body, the whole text, including its leading words, gives way to the
        // generic notice.
        QTest::newRow("422 no body") << "Server menolak transfer stok (HTTP 422)" << false << genericId;
        // A body over 2048 characters is not read for its error, even though it holds a known
        // text.
        QTest::newRow("422 body too long")
            << refused + ": {\"error\":\"Promosi tidak ditemukan\",\"x\":\"" + QString(2048, QLatin1Char('x')) + "\"}"
            << false << refused + ": " + genericId;
        // Only a JSON object whose error is a string qualifies; a number, a list or plain text all
        // give the generic notice.
        QTest::newRow("422 error not a text") << refused + R"(: {"error":1})" << false << refused + ": " + genericId;
        QTest::newRow("422 list body") << refused + R"(: ["Promosi tidak ditemukan"])" << false
                                       << refused + ": " + genericId;
        QTest::newRow("422 without context") << "HTTP 422" << false << genericId;
        const QString unreachable = QStringLiteral(
            "Server tidak dapat dihubungi. Periksa koneksi internet, lalu coba "
            "lagi.");
        // The bracketed connection-error marker replaces the whole sentence after the context and
        // discards the host detail.
        QTest::newRow("connection error keeps the context")
            << "Pembaruan Windows gagal: Tidak dapat terhubung ke server (connection error: Host "
               "update.example.test not found)"
            << false << "Pembaruan Windows gagal: " + unreachable;
        QTest::newRow("connection error without context")
            << "Tidak dapat terhubung ke server (connection error: Connection refused)" << false << unreachable;
        QTest::newRow("connection error, English")
            << "Ekspor gagal: Tidak dapat terhubung ke server (connection error: Network unreachable (101))" << true
            << "Ekspor gagal: The server cannot be reached. Check the internet connection and try again.";
        QTest::newRow("timeout") << "Sinkronisasi gagal: Server tidak menjawab dalam 15 detik (timeout)" << false
                                 << "Sinkronisasi gagal: Server belum menjawab. Periksa koneksi internet, lalu coba "
                                    "lagi.";
        // For a cancelled request the bracketed marker is removed and a full stop ends the kept
        // text.
        QTest::newRow("cancelled") << "Permintaan ke server dibatalkan (request cancelled)" << false
                                   << "Permintaan ke server dibatalkan.";
        // Brackets without a known marker stay as written.
        QTest::newRow("other bracket kept") << "Stok kurang (sisa 2)" << false << "Stok kurang (sisa 2)";
    }
    void notices()
    {
        QFETCH(QString, failure);
        QFETCH(bool, english);
        QFETCH(QString, notice);
        QCOMPARE(userNotice(failure, english), notice);
    }

    // Called without the language flag, userNotice is expected to answer in Indonesian.
    void defaultsToIndonesian() { QCOMPARE(userNotice(QStringLiteral("HTTP 409")), conflictId); }
};

TESSALY_TEST(UserNoticeTest)
#include "user_notice_test.moc"
