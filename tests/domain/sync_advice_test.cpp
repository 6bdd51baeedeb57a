/*
 * Table-driven checks that friendlySyncError turns a raw sync failure string into the advice shown
 * to the user, and that isCloudSessionFailure recognises failures that end the cloud session. Each
 * _data slot fills rows of input and expected output. QtTest then runs the matching slot once per
 * row, and that slot fetches the columns by name.
 */
#include "domain/sync_advice.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

class SyncAdviceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void advice_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("advice");

        // The three shared advice texts are built once, so every row that must map to the same
        // advice compares against a single value.
        const QString session =
            QStringLiteral("Sesi server tidak valid. Masuk kembali agar sinkronisasi dapat dilanjutkan.");
        const QString duplicate = QStringLiteral(
            "Data yang sama sudah pernah diterima atau sedang diproses server. Periksa detail sebelum mencoba "
            "kembali.");
        const QString connection = QStringLiteral("Koneksi ke server terputus. Periksa internet lalu coba kembali.");

        // Empty input and input that is only the prefix both expect the generic message. Otherwise
        // only the first prefix is removed, and unknown text passes through as it is.
        QTest::newRow("nothing") << QString() << "Terjadi kendala sinkronisasi.";
        QTest::newRow("only the prefix") << "Bad state: "
                                         << "Terjadi kendala sinkronisasi.";
        QTest::newRow("unknown text without prefix") << "Bad state: Stok kurang"
                                                     << "Stok kurang";
        QTest::newRow("only the first prefix goes") << "Bad state: Bad state: x"
                                                    << "Bad state: x";
        QTest::newRow("tenant") << "Invalid Tenant Authentication" << session;
        // Status matching ignores case: 'Http 401' expects the same session advice as the tenant
        // failure.
        QTest::newRow("401 in any case") << "Server menolak (Http 401)" << session;
        // Text holding both 409 and the idempotency key expects the duplicate advice.
        QTest::newRow("409 and idempotency key: the key's row")
            << "Server menolak permintaan (HTTP 409): Idempotency-Key dipakai" << duplicate;
        // Both of these rows carry HTTP 422, yet they expect different results. The photo text is
        // kept minus the prefix, while the item detail text gets its own message, so the detail
        // text decides and not the status alone.
        QTest::newRow("customer photo keeps its text")
            << "Bad state: Server menolak (HTTP 422): FOTO CUSTOMER terlalu besar"
            << "Server menolak (HTTP 422): FOTO CUSTOMER terlalu besar";
        QTest::newRow("items differ before 422")
            << "HTTP 422: Rincian barang transaksi pusat belum lengkap"
            << "Rincian barang di server belum sesuai dengan perangkat ini. Transaksi tetap dalam antrean; hubungi "
               "dukungan untuk pemeriksaan.";
        // A bare 422 with no known detail expects the general 422 advice.
        QTest::newRow("422") << "Server menolak permintaan (HTTP 422)"
                             << "Server menemukan data transaksi yang perlu diperbaiki. Buka penyebab lalu coba kirim "
                                "kembali.";
        QTest::newRow("400") << "HTTP 400"
                             << "Data belum dapat diterima server. Periksa kelengkapan data pada detail antrean.";
        QTest::newRow("total mismatch") << "Total transaksi tidak cocok"
                                        << "Perhitungan transaksi lama perlu diperbarui. Aplikasi akan menghitung "
                                           "ulang dari rincian barang saat Coba Lagi.";
        // Timeout and socket failures share the connection advice.
        QTest::newRow("timeout") << "Request timeout after 5 s" << connection;
        QTest::newRow("socket") << "SocketException: reset" << connection;
    }
    void advice()
    {
        QFETCH(QString, failure);
        QFETCH(QString, advice);
        // Each row is compared as a whole string, so punctuation and spacing in the advice must
        // match exactly.
        QCOMPARE(friendlySyncError(failure), advice);
    }

    void sessionFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("sessionGone");
        QTest::newRow("401 any case") << "Server menolak (hTTp 401)" << true;
        QTest::newRow("expired") << "Sesi cloud berakhir. Masuk kembali saat online." << true;
        QTest::newRow("not recoverable") << "Sesi cloud tidak dapat dipulihkan" << true;
        // The advice produced for HTTP 401 must itself still count as a session failure, so a
        // message already converted for display keeps that meaning.
        QTest::newRow("advice of the session rows") << friendlySyncError(QStringLiteral("HTTP 401")) << true;
        // 403 is a refusal but not a lost session.
        QTest::newRow("403") << "HTTP 403" << false;
        QTest::newRow("nothing") << QString() << false;
    }
    void sessionFailures()
    {
        QFETCH(QString, failure);
        QFETCH(bool, sessionGone);
        QCOMPARE(isCloudSessionFailure(failure), sessionGone);
    }
};

TESSALY_TEST(SyncAdviceTest)
#include "sync_advice_test.moc"
