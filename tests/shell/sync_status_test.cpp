/*
 * Table tests for the pure functions that turn workspace state into the sync pill, the sync status
 * icon and the last-sync label, plus the full and compact page titles. Each row describes a state
 * as short text, which stateOf turns into WorkspaceData. Each test compares the derived text,
 * colour, tool tip or icon name with the expected value. Some tests switch the language through
 * AppLocale, and cleanup puts it back to Indonesian after each one so a row's language does not
 * leak into the next.
 */
#include "core/app_locale.h"
#include "core/timestamp.h"
#include "shell/sync_status_icon.h"
#include "shell/sync_status_pill.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"
#include "workspace/last_sync_label.h"
#include "workspace/page_titles.h"
#include "workspace/workspace_data.h"

#include <QTest>

using namespace tessaly;

namespace {

// A workspace state from a short description: "reachable", "void=1", "outbox=3", "audit=2", "photo=1",
// "draft=1", "failed=2", "closings=1", "auditError", "photoError".
WorkspaceData stateOf(const QString& description)
{
    // Starts from a default WorkspaceData, so an empty description means an unreachable server
    // with nothing pending.
    WorkspaceData data;
    for (const QString& part : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        // Each space-separated part is split on '='. For "outbox=3", key is "outbox" and n is 3. A
        // part without '=', such as "reachable", gets an empty number text, which toLongLong turns
        // into 0.
        const qint64 n = part.section(QLatin1Char('='), 1, 1).toLongLong();
        // Flag keys such as reachable, auditError and photoError ignore n, and the error keys
        // store fixed texts. Any key not listed aborts the run through qFatal, so a mistyped row
        // cannot pass against the default state.
        if (key == QLatin1String("reachable"))
            data.serverReachable = true;
        else if (key == QLatin1String("void"))
            data.pendingVoidCount = n;
        else if (key == QLatin1String("outbox"))
            data.pendingOutboxCount = n;
        else if (key == QLatin1String("audit"))
            data.unsyncedAuditCount = n;
        else if (key == QLatin1String("photo"))
            data.pendingPhotoCount = n;
        else if (key == QLatin1String("draft"))
            data.pendingDraftCount = n;
        else if (key == QLatin1String("failed"))
            data.queueHealth.failed = n;
        else if (key == QLatin1String("closings"))
            data.queueHealth.pendingClosings = n;
        else if (key == QLatin1String("auditError"))
            data.lastAuditSyncError = QStringLiteral("HTTP 500");
        else if (key == QLatin1String("photoError"))
            data.lastPhotoSyncError = QStringLiteral("timeout");
        else
            qFatal("unknown state part %s", qPrintable(part));
    }
    return data;
}

}  // namespace

class SyncStatusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row, returning the language to Indonesian
    // after tests that switch to English.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // The rows pin down precedence between states. A pending void wins over outbox, failed rows
    // and error text. Closings show only when something else is pending, since closings alone read
    // as healthy. Error text wins over audits, audits over photos, photos over drafts, and both
    // drafts and failed rows win over the outbox. Rows without "reachable" still report their
    // pending counts.
    void thePillNamesTheMostPressingState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("indonesian");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("healthy") << "reachable"
                                 << "Sinkron · aman"
                                 << "Sync · healthy" << theme::kHealthy;
        QTest::newRow("closings wait while healthy") << "reachable closings=2"
                                                     << "Sinkron · aman"
                                                     << "Sync · healthy" << theme::kHealthy;
        QTest::newRow("voids before everything") << "reachable void=1 outbox=3 failed=2 auditError"
                                                 << "1 pembatalan perlu verifikasi"
                                                 << "1 void needs verification" << theme::kError;
        QTest::newRow("closings when not healthy") << "reachable closings=2 outbox=1"
                                                   << "2 tutup buku perlu verifikasi"
                                                   << "2 closings need approval" << theme::kWaiting;
        QTest::newRow("one closing") << "reachable closings=1 outbox=1"
                                     << "1 tutup buku perlu verifikasi"
                                     << "1 closing needs approval" << theme::kWaiting;
        QTest::newRow("error text") << "reachable photoError audit=4"
                                    << "Sinkron perlu tindakan"
                                    << "Sync needs attention" << theme::kError;
        QTest::newRow("audits") << "reachable audit=4 photo=1"
                                << "4 audit menunggu sinkron"
                                << "4 audits waiting to sync" << theme::kWaiting;
        QTest::newRow("photos") << "photo=1 draft=2"
                                << "1 foto menunggu sinkron"
                                << "1 photo waiting to sync" << theme::kWaiting;
        QTest::newRow("drafts") << "draft=2 outbox=5"
                                << "2 draf PO menunggu kirim"
                                << "2 purchase drafts waiting" << theme::kWaiting;
        QTest::newRow("failed rows") << "reachable failed=2 outbox=5"
                                     << "2 gagal sinkron"
                                     << "2 failed to sync" << theme::kError;
        QTest::newRow("outbox") << "reachable outbox=5"
                                << "5 menunggu sinkron"
                                << "5 waiting to sync" << theme::kWaiting;
        QTest::newRow("unreachable, nothing pending") << ""
                                                      << "Periksa status server"
                                                      << "Check server status" << theme::kWaiting;
    }

    void thePillNamesTheMostPressingState()
    {
        QFETCH(QString, state);
        QFETCH(QString, indonesian);
        QFETCH(QString, english);
        QFETCH(QColor, colour);
        const WorkspaceData data = stateOf(state);
        SyncPillState pill = syncPillState(data);
        QCOMPARE(pill.text, indonesian);
        QCOMPARE(pill.colour, colour);
        // The Indonesian tool tip depends only on reachability: when reachable it is the pill text
        // behind a fixed prefix, otherwise one fixed sentence.
        QCOMPARE(pill.toolTip, data.serverReachable
                                   ? QStringLiteral("Server online. ") + indonesian
                                   : QStringLiteral("Server belum diperiksa atau tidak dapat dijangkau."));
        // After the switch to English only the text is compared, plus the tool tip for an
        // unreachable server; the reachable English tool tip is left unchecked.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        pill = syncPillState(data);
        QCOMPARE(pill.text, english);
        if (!data.serverReachable)
            QCOMPARE(pill.toolTip, QStringLiteral("Server not checked yet or unreachable."));
    }

    // The expected tool tips stay Indonesian even though the test sets English. Any failed row or
    // error text shows sync_problem. Pending data shows cloud_done when reachable and cloud_off
    // when not, and closings alone count as healthy. An unreachable state with nothing pending
    // uses cloud_off with the same colour as the healthy row.
    void theStatusIconSpeaksIndonesianOnly_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("iconName");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("failed") << "reachable failed=1"
                                << "Sinkronisasi perlu tindakan" << QStringLiteral("sync_problem") << theme::kError;
        QTest::newRow("error text") << "auditError"
                                    << "Sinkronisasi perlu tindakan" << QStringLiteral("sync_problem") << theme::kError;
        QTest::newRow("pending, reachable")
            << "reachable void=1"
            << "Data menunggu sinkronisasi" << QStringLiteral("cloud_done") << QColor(0xA3, 0x5A, 0x00);
        QTest::newRow("pending, unreachable")
            << "draft=1"
            << "Data menunggu sinkronisasi" << QStringLiteral("cloud_off") << QColor(0xA3, 0x5A, 0x00);
        QTest::newRow("healthy") << "reachable closings=3"
                                 << "Sinkronisasi aman" << QStringLiteral("cloud_done") << QColor(0x08, 0x7F, 0x5B);
        QTest::newRow("unreachable, nothing pending")
            << ""
            << "Periksa status server" << QStringLiteral("cloud_off") << QColor(0x08, 0x7F, 0x5B);
    }

    void theStatusIconSpeaksIndonesianOnly()
    {
        QFETCH(QString, state);
        QFETCH(QString, toolTip);
        QFETCH(QString, iconName);
        QFETCH(QColor, colour);
        // English is set before deriving the state, so a match with the Indonesian texts shows
        // that the icon ignores the app language.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        const SyncIconState shown = syncIconState(stateOf(state));
        QCOMPARE(shown.toolTip, toolTip);
        QCOMPARE(shown.iconName, iconName);
        QCOMPARE(shown.colour, colour);
    }

    void theLastSyncIsShownInLocalTime()
    {
        // An empty optional stands for a sync that never succeeded. In the next case the seconds
        // and milliseconds are dropped, so 01:07:59.999 still shows as minute 07.
        QCOMPARE(lastSyncLabel(std::nullopt), QStringLiteral("Belum pernah berhasil disinkronkan"));
        // 01:07 UTC is 08:07 in Jakarta.
        QCOMPARE(lastSyncLabel(parseIso(QStringLiteral("2025-03-05T01:07:59.999Z"))),
                 QStringLiteral("Sinkron terakhir 05/03/2025 08:07"));
        // Seventeen hours UTC on the last day of a year is midnight of the next day locally, so
        // the day, month and year all roll over in the label.
        QCOMPARE(lastSyncLabel(parseIso(QStringLiteral("2024-12-31T17:00:00Z"))),
                 QStringLiteral("Sinkron terakhir 01/01/2025 00:00"));
        // After switching to English the label keeps its Indonesian words and day-first date.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        QCOMPARE(lastSyncLabel(parseIso(QStringLiteral("2025-03-05T01:07:00Z"))),
                 QStringLiteral("Sinkron terakhir 05/03/2025 08:07"));
    }

    // The expected compact titles follow no single rule. Some shorten to their first word and
    // English page 11 keeps only its last word. Pages 12 and 13, and Indonesian page 11, stay
    // whole.
    void compactTitlesDropTheirSecondWord_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("compact");
        QTest::newRow("products id") << "id" << 1 << "Produk & Stok"
                                     << "Produk";
        QTest::newRow("products en") << "en" << 1 << "Products & Stock"
                                     << "Products";
        QTest::newRow("insights id") << "id" << 11 << "Analisis Bisnis"
                                     << "Analisis Bisnis";
        QTest::newRow("insights en") << "en" << 11 << "Decision Insights"
                                     << "Insights";
        QTest::newRow("finance keeps its ampersand") << "id" << 13 << "Keuangan & Arus Kas"
                                                     << "Keuangan & Arus Kas";
        QTest::newRow("commercial en") << "en" << 12 << "Loyalty, Promotions & Batches"
                                       << "Loyalty, Promotions & Batches";
    }

    void compactTitlesDropTheirSecondWord()
    {
        QFETCH(QString, language);
        QFETCH(int, page);
        QFETCH(QString, full);
        QFETCH(QString, compact);
        AppLocale::instance().setLanguageCode(language);
        // pageTitle with no second argument gives the full title; passing true asks for the
        // compact one.
        QCOMPARE(pageTitle(page), full);
        QCOMPARE(pageTitle(page, true), compact);
    }
};

TESSALY_TEST(SyncStatusTest)
#include "sync_status_test.moc"
