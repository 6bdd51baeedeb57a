/*
 * Tests the book closing on the financial page. BookClosingRunTest drives whole closeBooks runs:
 * refusals checked before any dialog, the confirmation and cash count dialogs, the local record, a
 * health check, the two-way sync, the owner's authorization and the POST to the closings path,
 * each step ending with its own notice. BookClosingResendTest saves a record with saveLocalClosing
 * and sends it with syncLocalClosing, then checks the stored status, the error and the request.
 * The fake server's scripts decide which step a run reaches, and the fixture's clock is advanced
 * to run out stalled requests.
 */
#include "book_closing_support.h"
#include "financial_fixture.h"

#include "core/row_json.h"
#include "pages/financial/financial_management_page.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QDateEdit>
// QCOMPARE of two JSON values weighs a conversion to qfloat16, which must then be a complete type.
#include <QFloat16>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kHealth = QStringLiteral("/actuator/health");

QByteArray serverClosingAnswer()
{
    // This is the reply of an accepted closings POST: its id becomes server_id and documentNumber
    // becomes document_number. cash_variance is physical_cash minus expected_cash, 49000 − 50000 =
    // −1000.
    return R"({"id":"SRV-9","documentNumber":"CL-2023-001","snapshot":{"revenue":50000,"cost_of_goods":30000,)"
           R"("expenses":0,"taxes":5000,"expected_cash":50000,"physical_cash":49000,"cash_variance":-1000}})";
}

QStringList keysOf(const Json& object)
{
    QStringList keys;
    // Keys come in the order items() yields them, so comparing against a list checks their order
    // as well as their names.
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Chooses one day as the report period through the page's period picker.
void chooseDay(FinancialFixture& f, const QDate& day)
{
    // The picker is started without being awaited, so its dialog can be answered here.
    runAction(QStringLiteral("choose the period"), f.page->choosePeriod());
    QDialog* dialog = nullptr;
    EVENTUALLY_VERIFY((dialog = visibleDialog(f, QStringLiteral("dateRangeDialog"))));
    // The start first moves before both days, so that neither edit is held by the other's limit.
    dialog->findChild<QDateEdit*>(QStringLiteral("rangeStart"))->setDate(QDate(2023, 1, 1));
    dialog->findChild<QDateEdit*>(QStringLiteral("rangeEnd"))->setDate(day);
    dialog->findChild<QDateEdit*>(QStringLiteral("rangeStart"))->setDate(day);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("rangeChoose")), Qt::LeftButton);
    // The period has to be in the page state and the report reloaded before closeBooks reads it.
    EVENTUALLY_COMPARE(f.page->state().periodEnd.date(), day);
    f.waitForLoad();
}

void insertClosing(FinancialFixture& f, const QString& id, const QString& type, const QString& start)
{
    // Each inserted record covers one day, so period_end repeats the start.
    f.execute(QStringLiteral("INSERT INTO closings (id, branch_id, period_type, period_start, period_end, actor_id, "
                             "created_at) VALUES (?, 'BRANCH-001', ?, ?, ?, 'USR-001', '2023-11-15T01:00:00.000')"),
              {id, type, start, start});
}

// One audit row that the server has not received yet.
void insertWaitingAudit(FinancialFixture& f)
{
    f.execute(
        QStringLiteral("INSERT INTO audit_log (occurred_at, action, actor_id, branch_id, entity_type, entity_id, "
                       "description) VALUES ('2023-11-15T01:00:00.000', 'SALE', 'USR-001', 'BRANCH-001', "
                       "'sale', 'S-1', 'Penjualan')"));
}

}  // namespace

class BookClosingRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anOnlineDailyClosingIsStoredThenSentWithTheOwnersToken()
    {
        FinancialFixture f;
        f.addSale(QStringLiteral("S-1"), QStringLiteral("2023-11-15T09:00:00.000"), 50000, 5000, 30000);
        // The sync has to pass before the closing can be posted.
        scriptQuietTwoWaySync(f);
        f.server.script("POST", kClosingsPath, FakeAnswer::json(201, serverClosingAnswer()));
        // This is the token the authorization step hands back; it goes out as
        // X-Sensitive-Action-Token.
        f.actions.sensitiveToken = QStringLiteral("token-7");
        f.open();

        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = visibleDialog(f, QStringLiteral("closingConfirm"))));
        QCOMPARE(confirm->findChild<QLabel*>(QStringLiteral("confirmText"))->text(),
                 QStringLiteral("Periode 2023-11-15 sampai 2023-11-15 akan dikunci sebagai dokumen tutup harian dan "
                                "dicatat pada jejak audit. Lanjutkan?"));
        // The page is not busy while the dialogs wait for answers.
        QVERIFY(!f.page->state().closingBusy);
        // "Rp 49.000" is read as 49000, with the prefix and the dot grouping dropped.
        answerClosingDialogs(f, QStringLiteral("Rp 49.000"));
        EVENTUALLY_VERIFY(*ended);

        QCOMPARE(f.actions.notices,
                 (QStringList{QStringLiteral("Tutup harian tersimpan di perangkat ini."),
                              QStringLiteral("Tutup harian tersinkron dan jejak audit tersimpan.")}));
        // One authorization is asked, with the action code and the period in its text.
        QCOMPARE(f.actions.authorizations,
                 QStringList{QStringLiteral("BOOK_CLOSING Sinkronisasi tutup harian 2023-11-15 sampai 2023-11-15 "
                                            "memerlukan verifikasi pemilik.")});
        QVERIFY(!f.page->state().closingBusy);
        const QList<Row> closings = storedClosings(f);
        QCOMPARE(closings.size(), 1);
        const QString id = closings.first().text(QStringLiteral("id"));
        QVERIFY(id.startsWith(QLatin1String("LOCAL-")));
        // mid(6) drops the six characters of "LOCAL-", leaving a random (version 4) UUID.
        QCOMPARE(QUuid::fromString(id.mid(6)).version(), QUuid::Random);
        QCOMPARE(closings.first().text(QStringLiteral("server_id")), QStringLiteral("SRV-9"));
        QCOMPARE(closings.first().text(QStringLiteral("document_number")), QStringLiteral("CL-2023-001"));
        QCOMPARE(closings.first().text(QStringLiteral("sync_status")), QStringLiteral("synced"));
        QCOMPARE(FinancialManagementPage::closingStatus(rowToJson(closings.first())), QStringLiteral("Tersinkron"));

        const QList<FakeRequest> posts = closingPosts(f);
        const FakeRequest& post = posts.last();
        QCOMPARE(post.method, QByteArray("POST"));
        // The key is built from the local id, so every send of this record carries the same key.
        QCOMPARE(post.header("Idempotency-Key"), (QStringLiteral("closing-") + id).toUtf8());
        QCOMPARE(post.header("X-Sensitive-Action-Token"), QByteArray("token-7"));
        const Json body = post.bodyJson();
        // Order matters here as well as names; see keysOf.
        QCOMPARE(keysOf(body), (QStringList{"branchId", "periodType", "periodStart", "periodEnd", "clientClosingId",
                                            "terminalSnapshot", "offlineSnapshot"}));
        QCOMPARE(body.at("periodStart"), Json("2023-11-15"));
        QCOMPARE(body.at("periodEnd"), Json("2023-11-15"));
        QCOMPARE(body.at("clientClosingId"), Json(toStdString(id)));
        QCOMPARE(body.at("offlineSnapshot"), Json(false));
        // Taken online, the snapshot's source is ONLINE_PENDING and offlineSnapshot is false.
        QCOMPARE(body.at("terminalSnapshot").at("closing_source"), Json("ONLINE_PENDING"));
        QCOMPARE(body.at("terminalSnapshot").at("physical_cash"), Json(49000));
        // The count pins the snapshot's set of fields, so adding or dropping a field must change
        // it here.
        QCOMPARE(body.at("terminalSnapshot").size(), std::size_t(29));
    }

    void aMonthlyClosingOfTheLastDayRunsOfflineAndStaysLocal()
    {
        FinancialFixture f;
        // 30 November 2023, 05:13 local: the month's last day has begun.
        f.clock.advance(15 * 24h);
        // With the server down and the health check failing, the run takes the offline path.
        f.serverDown();
        f.server.script("GET", kHealth, FakeAnswer::reply(503));
        f.open();

        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("MONTHLY")));
        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = visibleDialog(f, QStringLiteral("closingConfirm"))));
        // The title and text follow the period type, and the offline state adds a note that the
        // report holds only this device's data.
        QCOMPARE(confirm->windowTitle(), QStringLiteral("Konfirmasi tutup bulanan"));
        QCOMPARE(confirm->findChild<QLabel*>(QStringLiteral("confirmText"))->text(),
                 QStringLiteral("Periode 2023-11-01 sampai 2023-11-30 akan dikunci sebagai dokumen tutup bulanan dan "
                                "dicatat pada jejak audit.\n\nOffline: laporan hanya memuat data yang tersimpan pada "
                                "perangkat ini. Lanjutkan?"));
        // A count of zero is accepted.
        answerClosingDialogs(f, QStringLiteral("0"));
        EVENTUALLY_VERIFY(*ended);

        QCOMPARE(f.actions.notices,
                 (QStringList{QStringLiteral("Tutup bulanan tersimpan di perangkat ini."),
                              QStringLiteral("Tersimpan lokal · menunggu koneksi untuk sinkronisasi.")}));
        const QList<Row> closings = storedClosings(f);
        QCOMPARE(closings.size(), 1);
        QCOMPARE(closings.first().text(QStringLiteral("period_type")), QStringLiteral("MONTHLY"));
        QCOMPARE(closings.first().text(QStringLiteral("period_start")), QStringLiteral("2023-11-01"));
        QCOMPARE(closings.first().text(QStringLiteral("period_end")), QStringLiteral("2023-11-30"));
        // The record stays pending, with its source TERMINAL_LOCAL, and is never posted.
        QCOMPARE(closings.first().text(QStringLiteral("sync_status")), QStringLiteral("pending"));
        QCOMPARE(parseJson(closings.first().text(QStringLiteral("snapshot"))).at("closing_source"),
                 Json("TERMINAL_LOCAL"));
        QCOMPARE(f.page->state().closingType, QStringLiteral("MONTHLY"));
        QVERIFY(closingPosts(f).isEmpty());
        // The page state already lists the new record.
        QCOMPARE(f.page->state().closings.size(), 1);
    }

    void aTillWithoutACentralServerKeepsItsClosingOnTheAuditTrail()
    {
        FinancialFixture f;
        f.serverDown();
        f.server.script("GET", kHealth, FakeAnswer::reply(503));
        // An unlinked device has no central server to wait for.
        f.workspace->update([](WorkspaceData& data) { data.deviceRecord.linked = false; });
        f.open();

        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        answerClosingDialogs(f, QStringLiteral("150000"));
        EVENTUALLY_VERIFY(*ended);

        // Nothing waits for a connection: this till keeps its closings.
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Tutup harian tersimpan di perangkat ini.")});
        const QList<Row> closings = storedClosings(f);
        QCOMPARE(closings.size(), 1);
        // The closing is written to the audit log as BOOK_CLOSING, with the record id as
        // entity_id.
        QCOMPARE(f.query(QStringLiteral("SELECT action, entity_id FROM audit_log WHERE entity_type = 'CLOSING'")),
                 QList<Row>({Row{{QStringLiteral("action"), QStringLiteral("BOOK_CLOSING")},
                                 {QStringLiteral("entity_id"), closings.first().text(QStringLiteral("id"))}}}));
    }

    // The server is down, so a stored closing ends its run at the second health check instead of syncing. The run
    // that stores comes last: its record would refuse any later run of the same day.
    void theDialogsAnswerTheKeyboard()
    {
        FinancialFixture f;
        f.serverDown();
        f.server.script("GET", kHealth, FakeAnswer::reply(503));
        f.open();
        // Waits for the confirmation and returns it, or null if it never shows.
        const auto proceedTo = [&f]() -> QDialog* {
            QDialog* confirm = nullptr;
            // The check sits in a void lambda so its failure exit, like that of QVERIFY, does not
            // have to return a dialog.
            [&] { EVENTUALLY_VERIFY((confirm = visibleDialog(f, QStringLiteral("closingConfirm")))); }();
            return confirm;
        };

        // Enter on the confirmation answers "Batal", which has the focus; "Proses Tutup Buku" is never the default.
        auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        QDialog* confirm = proceedTo();
        auto* cancel = confirm->findChild<QPushButton*>(QStringLiteral("closingConfirmCancel"));
        auto* proceed = confirm->findChild<QPushButton*>(QStringLiteral("closingConfirmConfirm"));
        QCOMPARE(cancel->text(), QStringLiteral("Batal"));
        QCOMPARE(proceed->text(), QStringLiteral("Proses Tutup Buku"));
        QVERIFY(cancel->isDefault());
        QVERIFY(!proceed->isDefault());
        // Focus settles only after the dialog shows, hence the wait before the key is sent.
        EVENTUALLY_VERIFY(cancel->hasFocus());
        QTest::keyClick(cancel, Qt::Key_Return);
        EVENTUALLY_VERIFY(*ended);

        // Escape in the count field cancels.
        ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        QTest::mouseClick(proceedTo()->findChild<QPushButton*>(QStringLiteral("closingConfirmConfirm")),
                          Qt::LeftButton);
        QDialog* count = nullptr;
        EVENTUALLY_VERIFY((count = visibleDialog(f, QStringLiteral("cashCountDialog"))));
        auto* field = count->findChild<QLineEdit*>(QStringLiteral("cashCountField"));
        EVENTUALLY_VERIFY(field->hasFocus());
        // Escape rejects the dialog and the run ends with no notice and no record.
        QTest::keyClick(field, Qt::Key_Escape);
        EVENTUALLY_VERIFY(*ended);
        QVERIFY(f.actions.notices.isEmpty());
        QVERIFY(storedClosings(f).isEmpty());

        // Enter in the count field saves once the text holds a digit.
        ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        QTest::mouseClick(proceedTo()->findChild<QPushButton*>(QStringLiteral("closingConfirmConfirm")),
                          Qt::LeftButton);
        EVENTUALLY_VERIFY((count = visibleDialog(f, QStringLiteral("cashCountDialog"))));
        QCOMPARE(count->windowTitle(), QStringLiteral("Hitung kas fisik"));
        field = count->findChild<QLineEdit*>(QStringLiteral("cashCountField"));
        EVENTUALLY_VERIFY(field->hasFocus());
        // "Rp ." holds no digit, so Return is ignored and the dialog stays open.
        QTest::keyClicks(field, QStringLiteral("Rp ."));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(count->isVisible());
        field->clear();
        // This is read as 1250000 once the prefix and the dots are dropped.
        QTest::keyClicks(field, QStringLiteral("Rp 1.250.000"));
        QTest::keyClick(field, Qt::Key_Return);
        EVENTUALLY_VERIFY(*ended);
        // Offline, the run stores the record and then says it waits for a connection.
        QCOMPARE(f.actions.notices,
                 (QStringList{QStringLiteral("Tutup harian tersimpan di perangkat ini."),
                              QStringLiteral("Tersimpan lokal · menunggu koneksi untuk sinkronisasi.")}));
        const QList<Row> closings = storedClosings(f);
        QCOMPARE(closings.size(), 1);
        QCOMPARE(closings.first().integer(QStringLiteral("counted_cash")), 1250000);
    }

    void refusalsEndTheRunBeforeAnyDialog_data()
    {
        QTest::addColumn<QString>("periodType");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("closedLocally");
        QTest::addColumn<bool>("closedOnServer");
        QTest::addColumn<QString>("notice");
        const QString monthEnd = QStringLiteral("Pilih tanggal akhir bulan yang sudah selesai sebelum tutup bulanan.");
        const QString once = QStringLiteral("Periode ini sudah ditutup. Tutup hanya dapat dilakukan sekali.");
        // An invalid date keeps the current day chosen, and that day is not the last of its month.
        QTest::newRow("monthly mid-month") << "MONTHLY" << QDate() << QString() << false << monthEnd;
        // A 30th is not a month end when the month has 31 days.
        QTest::newRow("monthly on the 30th of a 31-day month")
            << "MONTHLY" << QDate(2023, 10, 30) << QString() << false << monthEnd;
        // The day after today has not begun.
        QTest::newRow("daily tomorrow") << "DAILY" << QDate(2023, 11, 16) << QString() << false
                                        << QStringLiteral(
                                               "Tanggal tutup harian belum dimulai. Pilih hari ini atau "
                                               "tanggal sebelumnya.");
        // closedLocally names the type of a record inserted for today, and closedOnServer puts
        // today's daily closing in the server's list.
        QTest::newRow("daily closed on this device") << "DAILY" << QDate() << "DAILY" << false << once;
        QTest::newRow("daily in the server's list") << "DAILY" << QDate() << QString() << true << once;
    }

    void refusalsEndTheRunBeforeAnyDialog()
    {
        QFETCH(QString, periodType);
        QFETCH(QDate, day);
        QFETCH(QString, closedLocally);
        QFETCH(bool, closedOnServer);
        QFETCH(QString, notice);
        FinancialFixture f;
        if (!closedLocally.isEmpty())
            insertClosing(f, QStringLiteral("LOCAL-old"), closedLocally, kToday);
        // A monthly closing of the 1st is another closing than the daily one of the same day.
        insertClosing(f, QStringLiteral("LOCAL-month"), QStringLiteral("MONTHLY"), kToday);
        if (closedOnServer)
            f.scriptList(kClosingsPath, {Json{{"id", "SRV-1"},
                                              {"branch_id", "BRANCH-001"},
                                              {"period_type", "DAILY"},
                                              {"period_start", toStdString(kToday)}}});
        f.open();
        if (day.isValid())
            chooseDay(f, day);
        // Cleared so that only the refusal's notice is compared.
        f.actions.notices.clear();

        // Awaited directly, because a refusal ends the run before any dialog needs an answer.
        awaitTask(f.page->closeBooks(periodType));
        QCOMPARE(f.actions.notices, QStringList{notice});
        QCOMPARE(visibleDialog(f, QStringLiteral("closingConfirm")), nullptr);
        // The monthly record always exists, plus one when closedLocally is set; the refused run
        // adds none.
        QCOMPARE(storedClosings(f).size(), closedLocally.isEmpty() ? 1 : 2);
    }

    void aRecordStoredMeanwhileEndsTheRunOnThisDevice()
    {
        FinancialFixture f;
        f.open();
        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        QDialog* confirm = nullptr;
        EVENTUALLY_VERIFY((confirm = visibleDialog(f, QStringLiteral("closingConfirm"))));
        // Another run stores its record while this one waits for its dialogs.
        insertClosing(f, QStringLiteral("LOCAL-other"), QStringLiteral("DAILY"), kToday);
        // The run checks again after its dialogs and finds the record inserted meanwhile.
        answerClosingDialogs(f, QStringLiteral("1000"));
        EVENTUALLY_VERIFY(*ended);
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Periode ini sudah ditutup pada perangkat ini.")});
        // Only the inserted record exists; this run stored nothing.
        QCOMPARE(storedClosings(f).size(), 1);
        QVERIFY(!f.page->state().closingBusy);
    }

    void twoSavesOfOnePeriodStoreOneRecord()
    {
        FinancialFixture f;
        f.open();
        const QDate day(2023, 11, 15);
        // Both tasks are created before either is awaited, so the two saves of the same day
        // overlap.
        auto first = f.page->saveLocalClosing(QStringLiteral("DAILY"), day, day, 0, false);
        auto second = f.page->saveLocalClosing(QStringLiteral("DAILY"), day, day, 0, false);
        const std::optional<QString> one = awaitTask(std::move(first));
        const std::optional<QString> other = awaitTask(std::move(second));
        // Exactly one save returns an id, and the other returns nothing.
        QCOMPARE(int(one.has_value()) + int(other.has_value()), 1);
        QCOMPARE(storedClosings(f).size(), 1);
    }

    void aSaleWithoutLinesRefusesAndStoresNothing()
    {
        FinancialFixture f;
        // item_count 0 makes a sale without lines, whose historical cost cannot be found.
        f.execute(
            QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, "
                           "payment_method) VALUES ('S-0', '2023-11-15T08:00:00.000', 'BRANCH-001', 'USR-001', "
                           "1000, 0, 'Tunai')"));
        f.open();
        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        answerClosingDialogs(f, QStringLiteral("1000"));
        EVENTUALLY_VERIFY(*ended);
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral(
                                        "Tutup harian gagal disimpan: HPP transaksi lama belum tersedia. Periode ini "
                                        "tidak dapat ditutup sebelum biaya historis direkonsiliasi.")});
        // Nothing is stored and the busy flag is cleared.
        QVERIFY(storedClosings(f).isEmpty());
        QVERIFY(!f.page->state().closingBusy);
    }

    void theUploadStepsEndWithTheirNotices_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("token");
        // The answer to the upload of the audit rows, one waiting on the device besides the closing's own, sent one
        // by one; 0: only the closing's row waits, and it is taken.
        QTest::addColumn<int>("auditStatus");
        QTest::addColumn<int>("postStatus");
        QTest::addColumn<QString>("lastNotice");
        QTest::addColumn<QString>("syncError");
        // Without a token the owner's verification does not happen, so the POST is never made.
        QTest::newRow("no token") << "pemilik" << false << 0 << 201
                                  << "Dokumen tetap tersimpan lokal dan menunggu verifikasi pemilik." << QString();
        // A cashier is told to ask the owner for the verification.
        QTest::newRow("cashier") << "kasir" << true << 0 << 201
                                 << "Laporan tersimpan dan siap dicetak. Minta pemilik melakukan verifikasi untuk "
                                    "sinkronisasi ke pusat."
                                 << QString();
        // The one-by-one audit upload answers 500, so the sync fails with that status.
        QTest::newRow("sync refused") << "pemilik" << true << 500 << 201
                                      << "Laporan tetap tersimpan lokal; sinkronisasi gagal: Server menolak permintaan "
                                         "(HTTP 500)"
                                      << "Server menolak permintaan (HTTP 500)";
        // The server refuses the row for good: the sync ends well, and the row stays unsent.
        const QString audit =
            QStringLiteral("2 catatan audit belum diterima server. Kirim ulang antrean sebelum verifikasi tutup buku.");
        // Two rows stay unsent: the waiting row and the closing's own.
        QTest::newRow("audit not received")
            << "pemilik" << true << 400 << 201
            << QStringLiteral("Laporan tetap tersimpan lokal; sinkronisasi gagal: ") + audit << audit;
    }

    void theUploadStepsEndWithTheirNotices()
    {
        QFETCH(QString, role);
        QFETCH(bool, token);
        QFETCH(int, auditStatus);
        QFETCH(int, postStatus);
        QFETCH(QString, lastNotice);
        QFETCH(QString, syncError);
        FinancialFixture f(role);
        scriptQuietTwoWaySync(f);
        // The bulk upload is refused, so rows go one by one, and each gets auditStatus as its
        // answer.
        if (auditStatus != 0) {
            f.server.script("POST", QStringLiteral("/api/v1/audit/bulk"), FakeAnswer::reply(400));
            f.server.script("POST", QStringLiteral("/api/v1/audit"), FakeAnswer::reply(auditStatus));
            insertWaitingAudit(f);
        }
        f.server.script("POST", kClosingsPath, FakeAnswer::json(postStatus, serverClosingAnswer()));
        if (token)
            f.actions.sensitiveToken = QStringLiteral("token-1");
        f.open();
        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        answerClosingDialogs(f, QStringLiteral("0"));
        EVENTUALLY_VERIFY(*ended);
        QVERIFY2(f.actions.notices.last().startsWith(lastNotice), qPrintable(f.actions.notices.last()));
        // In every row the run stops before the POST.
        QVERIFY(closingPosts(f).isEmpty());
        const QList<Row> closings = storedClosings(f);
        QCOMPARE(closings.size(), 1);
        QCOMPARE(closings.first().text(QStringLiteral("sync_status")), QStringLiteral("pending"));
        // An empty syncError matches any stored error, since every string starts with an empty
        // one.
        QVERIFY(closings.first().text(QStringLiteral("sync_error")).startsWith(syncError));
        QVERIFY(!f.page->state().closingBusy);
    }

    void anEndedCloudSessionAsksToSignInAgain()
    {
        FinancialFixture f;
        scriptQuietTwoWaySync(f);
        // Both the POST and the token refresh answer 401, so the cloud session counts as ended.
        f.server.script("POST", kClosingsPath, FakeAnswer::reply(401));
        f.server.script("POST", QStringLiteral("/api/v1/auth/refresh"), FakeAnswer::reply(401));
        f.actions.sensitiveToken = QStringLiteral("token-1");
        f.open();
        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        answerClosingDialogs(f, QStringLiteral("0"));
        EVENTUALLY_VERIFY(*ended);
        QCOMPARE(f.actions.notices.last(),
                 QStringLiteral("Tutup harian tersimpan di perangkat. Masuk kembali saat online, lalu pilih "
                                "Verifikasi tutup buku untuk mengirimnya."));
        // The refusal is kept on the record, which stays pending so it can be resent.
        const Row closing = storedClosings(f).first();
        QVERIFY(closing.text(QStringLiteral("sync_error")).contains(QLatin1String("Sesi cloud")));
        QCOMPARE(closing.text(QStringLiteral("sync_status")), QStringLiteral("pending"));
    }

    void leavingThePageAfterTheRecordIsStoredEndsTheRunQuietly()
    {
        FinancialFixture f;
        // The second health check, after the record is stored, gets no answer.
        f.server.script("GET", kHealth, {FakeAnswer::json(200, R"({"status":"UP"})"), FakeAnswer::stall()});
        f.actions.sensitiveToken = QStringLiteral("token-1");
        f.open();
        const auto ended = startClosingTask(f.page->closeBooks(QStringLiteral("DAILY")));
        answerClosingDialogs(f, QStringLiteral("0"));
        EVENTUALLY_COMPARE(storedClosings(f).size(), 1);
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        // The page is still busy while the run waits on the stalled health check.
        QVERIFY(f.page->state().closingBusy);
        // The check's time limit runs from its request: the clock moves only once the server holds it.
        EVENTUALLY_COMPARE(f.server.requestsTo(kHealth).size(), 2);
        // Once hidden, the page ends the run when the check times out, without any further notice.
        f.page->hide();
        // Six seconds runs out the stalled check's time limit.
        f.clock.advance(6s);
        EVENTUALLY_VERIFY(*ended);
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Tutup harian tersimpan di perangkat ini.")});
        // No authorization was asked, because the run ended at the check.
        QVERIFY(f.actions.authorizations.isEmpty());
        QVERIFY(!f.page->state().closingBusy);
        QCOMPARE(storedClosings(f).first().text(QStringLiteral("sync_status")), QStringLiteral("pending"));
    }
};

class BookClosingResendTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closingStatusFollowsIdSyncStateAndError_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("syncStatus");
        QTest::addColumn<QString>("syncError");
        QTest::addColumn<QString>("status");
        // A server id counts as synced whatever its status or error.
        QTest::newRow("server row") << "SRV-1"
                                    << "pending"
                                    << "x"
                                    << "Tersinkron";
        // A local id marked synced also counts as synced.
        QTest::newRow("sent") << "LOCAL-1"
                              << "synced"
                              << "x"
                              << "Tersinkron";
        // A pending record with an error asks for a retry.
        QTest::newRow("failed") << "LOCAL-1"
                                << "pending"
                                << "HTTP 500"
                                << "Perlu dicoba ulang";
        // A pending record without an error waits for the owner's verification.
        QTest::newRow("waiting") << "LOCAL-1"
                                 << "pending"
                                 << ""
                                 << "Tersimpan lokal · perlu verifikasi pemilik untuk sinkronisasi";
    }

    void closingStatusFollowsIdSyncStateAndError()
    {
        QFETCH(QString, id);
        QFETCH(QString, syncStatus);
        QFETCH(QString, syncError);
        QFETCH(QString, status);
        const Json row{
            {"id", toStdString(id)}, {"sync_status", toStdString(syncStatus)}, {"sync_error", toStdString(syncError)}};
        QCOMPARE(FinancialManagementPage::closingStatus(row), status);
    }

    void aQueuedAnswerKeepsTheRecordPending_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // A 200 reply that says offline or still pending is not taken as accepted.
        QTest::newRow("offline") << QByteArray(R"({"offline":true,"id":"SRV-1"})");
        QTest::newRow("pending") << QByteArray(R"({"status":"pending"})");
    }

    void aQueuedAnswerKeepsTheRecordPending()
    {
        QFETCH(QByteArray, answer);
        FinancialFixture f;
        scriptQuietTwoWaySync(f);
        f.server.script("POST", kClosingsPath, FakeAnswer::json(200, answer));
        f.actions.sensitiveToken = QStringLiteral("token-1");
        f.open();
        const QDate day(2023, 11, 14);
        // Saved with true as its last argument; the body below shows its source as TERMINAL_LOCAL.
        const QString id = *awaitTask(f.page->saveLocalClosing(QStringLiteral("DAILY"), day, day, 0, true));
        awaitTask(f.page->syncLocalClosing(id));
        QCOMPARE(f.actions.notices.last(),
                 QStringLiteral("Tutup buku tetap tersimpan di perangkat. Server belum dapat dijangkau."));
        const Row closing = storedClosings(f).first();
        QCOMPARE(closing.text(QStringLiteral("sync_error")), QStringLiteral("Server belum dapat dijangkau."));
        QCOMPARE(closing.text(QStringLiteral("sync_status")), QStringLiteral("pending"));
        // The id in the offline reply is not kept.
        QCOMPARE(closing.text(QStringLiteral("server_id")), QString());
        // A pending record with an error reads as needing a retry.
        QCOMPARE(FinancialManagementPage::closingStatus(rowToJson(closing)), QStringLiteral("Perlu dicoba ulang"));
        // The offline snapshot goes out as the server's own, still marked as such.
        const Json body = closingPosts(f).first().bodyJson();
        QCOMPARE(body.at("offlineSnapshot"), Json(false));
        QCOMPARE(body.at("terminalSnapshot").at("closing_source"), Json("TERMINAL_LOCAL"));
    }

    void aLostAnswerIsResentWithTheSameKeyAndBody()
    {
        FinancialFixture f;
        f.addSale(QStringLiteral("S-1"), QStringLiteral("2023-11-14T09:00:00.000"), 20000, 0, 10000);
        scriptQuietTwoWaySync(f);
        // The first POST stalls and the second is accepted.
        f.server.script("POST", kClosingsPath,
                        {FakeAnswer::stall(), FakeAnswer::json(201, R"({"id":"SRV-2","documentNumber":"CL-2"})")});
        f.actions.sensitiveToken = QStringLiteral("token-1");
        f.open();
        const QDate day(2023, 11, 14);
        const QString id = *awaitTask(f.page->saveLocalClosing(QStringLiteral("DAILY"), day, day, 20000, false));

        const auto first = startClosingTask(f.page->syncLocalClosing(id));
        EVENTUALLY_COMPARE(closingPosts(f).size(), 1);
        // The page is busy while the POST waits.
        QVERIFY(f.page->state().closingBusy);
        // Sixteen seconds ends the stalled attempt, and the record stays pending.
        f.clock.advance(16s);
        EVENTUALLY_VERIFY(*first);
        QCOMPARE(storedClosings(f).first().text(QStringLiteral("sync_status")), QStringLiteral("pending"));
        QVERIFY(!f.page->state().closingBusy);

        awaitTask(f.page->syncLocalClosing(id));
        QCOMPARE(f.actions.notices.last(), QStringLiteral("Laporan tutup buku berhasil disinkronkan."));
        const QList<FakeRequest> posts = closingPosts(f);
        QCOMPARE(posts.size(), 2);
        // The resend carries the same key and the same body, so it stays the same closing for the
        // server.
        QCOMPARE(posts.at(1).header("Idempotency-Key"), posts.at(0).header("Idempotency-Key"));
        QCOMPARE(posts.at(1).body, posts.at(0).body);
        const Row closing = storedClosings(f).first();
        QCOMPARE(closing.text(QStringLiteral("document_number")), QStringLiteral("CL-2"));
        QCOMPARE(closing.text(QStringLiteral("sync_status")), QStringLiteral("synced"));
        // The earlier error is cleared once the record is synced.
        QCOMPARE(closing.text(QStringLiteral("sync_error")), QString());
    }

    void aResendBehindTheSyncStoresWhyAndAsksForARetry_data()
    {
        QTest::addColumn<bool>("auditWaiting");
        QTest::addColumn<QString>("why");
        // The product pull is refused, so no reason follows the fixed prefix.
        QTest::newRow("pull refused") << false << QString();
        QTest::newRow("audit not received")
            << true
            << QStringLiteral(
                   "2 catatan audit belum diterima server. Kirim ulang antrean sebelum verifikasi tutup "
                   "buku.");
    }

    void aResendBehindTheSyncStoresWhyAndAsksForARetry()
    {
        QFETCH(bool, auditWaiting);
        QFETCH(QString, why);
        FinancialFixture f;
        scriptQuietTwoWaySync(f);
        if (auditWaiting) {
            // Refused one by one: the waiting row and the closing's own entry stay unsent.
            f.server.script("POST", QStringLiteral("/api/v1/audit/bulk"), FakeAnswer::reply(400));
            f.server.script("POST", QStringLiteral("/api/v1/audit"), FakeAnswer::reply(400));
            insertWaitingAudit(f);
        } else {
            // A 500 on the product pull fails the sync before any upload.
            f.server.script("GET", QStringLiteral("/api/v1/products"), FakeAnswer::reply(500, "rusak"));
        }
        f.actions.sensitiveToken = QStringLiteral("token-1");
        f.open();
        const QDate day(2023, 11, 14);
        const QString id = *awaitTask(f.page->saveLocalClosing(QStringLiteral("DAILY"), day, day, 0, false));
        awaitTask(f.page->syncLocalClosing(id));
        QVERIFY(f.actions.notices.last().startsWith(
            QStringLiteral("Tutup buku belum dikirim karena transaksi masih menunggu sinkronisasi: ") + why));
        const Row closing = storedClosings(f).first();
        QVERIFY(closing.text(QStringLiteral("sync_error"))
                    .startsWith(QStringLiteral("Transaksi belum tersinkron: ") + why));
        QCOMPARE(FinancialManagementPage::closingStatus(rowToJson(closing)), QStringLiteral("Perlu dicoba ulang"));
        // The sync is checked before the owner is asked, so there is no authorization and no POST.
        QVERIFY(f.actions.authorizations.isEmpty());
        QVERIFY(closingPosts(f).isEmpty());
    }

    void aResendOfflineOrUnverifiedSendsNothing()
    {
        FinancialFixture f;
        scriptQuietTwoWaySync(f);
        f.open();
        const QDate day(2023, 11, 14);
        const QString id = *awaitTask(f.page->saveLocalClosing(QStringLiteral("DAILY"), day, day, 0, false));
        // With no token the verification is cancelled and nothing is sent.
        awaitTask(f.page->syncLocalClosing(id));
        QCOMPARE(f.actions.notices.last(), QStringLiteral("Verifikasi dibatalkan; dokumen masih menunggu sinkron."));
        // The health check now fails, so the resend stops at the connection check.
        f.server.script("GET", kHealth, FakeAnswer::reply(503));
        awaitTask(f.page->syncLocalClosing(id));
        QCOMPARE(f.actions.notices.last(), QStringLiteral("Tidak ada koneksi. Laporan tetap tersimpan lokal."));
        QVERIFY(closingPosts(f).isEmpty());
        // Neither stop writes a sync error.
        QCOMPARE(storedClosings(f).first().text(QStringLiteral("sync_error")), QString());
    }
};

TESSALY_TEST(BookClosingRunTest)
TESSALY_TEST(BookClosingResendTest)
#include "book_closing_test.moc"
