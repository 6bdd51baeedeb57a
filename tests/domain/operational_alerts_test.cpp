/*
 * Checks the operational alert helpers. These cover relative time wording, when an external backup
 * counts as late, the backup status line, the one-line notice that joins the open problems, and
 * the local notification records. Each test measures against the fixed kNow. Texts are in the
 * Indonesian locale unless a test switches language, and cleanup restores it after each test
 * function.
 */
#include "domain/operational_alerts.h"
#include "core/app_locale.h"
#include "core/json.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace std::chrono_literals;

namespace {

// A fixed instant, so that ages and lateness are exact. The dereference relies on this literal
// parsing.
const Timestamp kNow = *tryParseIso(QStringLiteral("2025-03-10T12:00:00Z"));

// A backup with its directory and provider set, so only the last backup time and the error vary
// between cases.
ExternalBackupSettings configuredBackup(std::optional<QString> lastBackupAt, std::optional<QString> error = {})
{
    return {QStringLiteral("/media/backup"), QStringLiteral("google_drive"), std::move(lastBackupAt), std::move(error)};
}

QString field(const Json& record, const char* key)
{
    // at() throws if the key is missing, so a record that lacks a field fails the test rather than
    // reading as empty.
    return fromStdString(record.at(key).get<std::string>());
}

}  // namespace

class OperationalAlertsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt runs cleanup after each test function. One test switches to English, and this puts the
    // language back so the switch cannot leak into the next test.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void relativeTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // Ages are floored to the largest whole unit. A future time and anything under a minute
        // read as just now. 5 min 30 s reads as 5 minutes, 61 min as 1 hour, 23 h 59 min as 23
        // hours and 25 h as 1 day.
        QTest::newRow("future") << qint64(-120) << QStringLiteral("baru saja");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("baru saja");
        QTest::newRow("5 min") << qint64(5 * 60 + 30) << QStringLiteral("5 menit lalu");
        QTest::newRow("61 min") << qint64(61 * 60) << QStringLiteral("1 jam lalu");
        QTest::newRow("23 h 59 min") << qint64(24 * 3600 - 60) << QStringLiteral("23 jam lalu");
        QTest::newRow("25 h") << qint64(25 * 3600) << QStringLiteral("1 hari lalu");
    }

    void relativeTimes()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        QCOMPARE(relativeTime(kNow - std::chrono::seconds(secondsAgo), kNow), text);
    }

    void theBackupIsLateAfterThirtySixHours()
    {
        const QString exactly = toIsoUtc(kNow - 36h);
        // Exactly 36 hours is not yet late; one microsecond more is.
        QVERIFY(!configuredBackup(exactly).isLate(kNow));
        QVERIFY(configuredBackup(exactly).isLate(kNow + 1us));
        // A missing or unreadable last backup time counts as late. A directory of only spaces
        // counts as no backup and is not late.
        QVERIFY(configuredBackup(std::nullopt).isLate(kNow));
        QVERIFY(configuredBackup(QStringLiteral("kemarin")).isLate(kNow));
        const ExternalBackupSettings blank{QStringLiteral("  "), {}, {}, {}};
        QVERIFY(!blank.isLate(kNow));
    }

    void backupStatusTexts_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("lastBackupAt");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        const QString recent = toIsoUtc(kNow - 3h);
        // The rows show the order in which the status text is chosen. No directory wins even over
        // an error, then comes an error, then a late backup, and only then the safe text naming
        // the provider.
        QTest::newRow("off") << QString() << "onedrive" << recent << "disk penuh"
                             << "Belum diaktifkan";
        QTest::newRow("failed") << "/mnt/nas"
                                << "onedrive" << recent << "disk penuh"
                                << "Gagal menyalin backup terakhir";
        QTest::newRow("late") << "/mnt/nas"
                              << "dropbox" << QString() << QString()
                              << "Backup Dropbox terlambat; periksa folder tujuan";
        // The folder provider is shown as NAS / Folder and external as removable media. An unknown
        // provider falls back to the generic external folder label.
        QTest::newRow("safe") << "/mnt/nas"
                              << "folder" << recent << QString() << "NAS / Folder aman · terakhir 3 jam lalu";
        QTest::newRow("unknown provider")
            << "/mnt/nas"
            << "ftp" << recent << QString() << "Folder eksternal aman · terakhir 3 jam lalu";
        QTest::newRow("removable") << "/mnt/nas"
                                   << "external" << recent << QString() << "Media eksternal aman · terakhir 3 jam lalu";
    }

    void backupStatusTexts()
    {
        QFETCH(QString, directory);
        QFETCH(QString, provider);
        QFETCH(QString, lastBackupAt);
        QFETCH(QString, error);
        QFETCH(QString, text);
        // Only a null QString becomes nullopt, so a row may still pass a value that is empty but
        // present.
        const auto optional = [](const QString& value) {
            return value.isNull() ? std::nullopt : std::optional<QString>(value);
        };
        const ExternalBackupSettings backup{optional(directory), optional(provider), optional(lastBackupAt),
                                            optional(error)};
        QCOMPARE(externalBackupStatusText(backup, kNow), text);
    }

    void theNoticeSumsUpWhatNeedsAttention()
    {
        Product atMinimum;
        atMinimum.stock = 5;
        atMinimum.minStock = 5;
        Product aboveMinimum = atMinimum;
        aboveMinimum.stock = 5.5;
        // Stock equal to its minimum raises an alert, while 5.5 against a minimum of 5 does not.
        // The two copies of atMinimum therefore give 2.
        const QList<Product> products{atMinimum, aboveMinimum, atMinimum};

        // The fields are read as the failed queue count, the product list (nullptr skips the stock
        // check), the backup settings, and an application value where nullopt means nothing
        // pending.
        QCOMPARE(operationalAlertNotice({0, &products, {}, std::nullopt}, kNow),
                 QStringLiteral("Peringatan operasional: 2 stok minimum"));
        // Parts appear in a fixed order joined by " · ": failed queue, stock, backup, then the
        // application. A backup with no last time is late, and ROLLBACK gives the rollback text.
        QCOMPARE(
            operationalAlertNotice({3, &products, configuredBackup(std::nullopt), QStringLiteral("ROLLBACK")}, kNow),
            QStringLiteral("Peringatan operasional: 3 antrean sinkronisasi gagal · 2 stok minimum · backup "
                           "eksternal terlambat · rollback aplikasi menunggu tindakan"));
        // A backup that just ran but holds an error reads as failed rather than late. An empty but
        // present fourth value means an update is available.
        QCOMPARE(operationalAlertNotice(
                     {0, nullptr, configuredBackup(toIsoUtc(kNow), QStringLiteral("disk penuh")), QString()}, kNow),
                 QStringLiteral("Peringatan operasional: backup eksternal gagal · pembaruan aplikasi tersedia"));
        const QList<Product> stocked{aboveMinimum};
        // With nothing to report the notice is nullopt rather than an empty sentence.
        QCOMPARE(operationalAlertNotice({0, &stocked, {}, std::nullopt}, kNow), std::nullopt);
    }

    void aBackupTurnedOffRaisesNoAlertWhateverItsLastError()
    {
        // With no directory, or an empty one, the backup is off and its stored error raises
        // nothing.
        const ExternalBackupSettings off{std::nullopt, QStringLiteral("onedrive"), std::nullopt,
                                         QStringLiteral("Folder tidak ditemukan")};
        QCOMPARE(operationalAlertNotice({0, nullptr, off, std::nullopt}, kNow), std::nullopt);
        const ExternalBackupSettings blank{QString(), QStringLiteral("onedrive"), std::nullopt,
                                           QStringLiteral("Folder tidak ditemukan")};
        QCOMPARE(operationalAlertNotice({0, nullptr, blank, std::nullopt}, kNow), std::nullopt);
    }

    void withNothingPendingOnlyTheOfflineStatus()
    {
        // With no voids, waiting data, failures or open shifts, a single INFO record reports
        // nothing local. Its created_at is the passed text, unchanged.
        const QList<Json> records =
            localOperationalNotifications(0, 0, 0, 0, QStringLiteral("2025-03-10T19:00:00.000"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(toJsonText(records.first()),
                 QStringLiteral(R"({"id":"local-offline-status","severity":"INFO","event_type":"OFFLINE_STATUS",)"
                                R"("message":"Tidak ada peringatan lokal untuk cabang ini.",)"
                                R"("created_at":"2025-03-10T19:00:00.000","escalation_level":0})"));
    }

    void localNoticesFollowTheQueueVoidsAndShifts()
    {
        const QString now = QStringLiteral("2025-03-10T19:00:00.000");
        // Waiting data with no failures is only INFO, and a shift count of nullopt adds no record.
        const QList<Json> waiting = localOperationalNotifications(0, 3, 0, std::nullopt, now);
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(field(waiting.first(), "severity"), QStringLiteral("INFO"));
        QCOMPARE(field(waiting.first(), "message"),
                 QStringLiteral("3 data tersimpan lokal dan akan dikirim saat online."));

        // The arguments are voids, waiting data, failed data, open shifts and the time. Records
        // come in that order, and one failed item lifts the queue record to WARNING.
        const QList<Json> all = localOperationalNotifications(2, 3, 1, 4, now);
        QCOMPARE(all.size(), 3);
        QCOMPARE(field(all.at(0), "id"), QStringLiteral("local-pending-voids"));
        QVERIFY(field(all.at(0), "message").startsWith(QStringLiteral("2 pembatalan belum terkonfirmasi server.")));
        QCOMPARE(field(all.at(1), "severity"), QStringLiteral("WARNING"));
        QCOMPARE(field(all.at(1), "message"), QStringLiteral("3 data menunggu sinkronisasi; 1 perlu diperiksa."));
        QCOMPARE(field(all.at(2), "event_type"), QStringLiteral("OPEN_CASH_SHIFT"));
        QCOMPARE(field(all.at(2), "message"), QStringLiteral("4 shift kas masih terbuka pada cabang ini."));

        // The message text follows the current language.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        QCOMPARE(field(localOperationalNotifications(0, 3, 0, 0, now).first(), "message"),
                 QStringLiteral("3 records are stored locally and will upload when online."));
    }
};

TESSALY_TEST(OperationalAlertsTest)

#include "operational_alerts_test.moc"
