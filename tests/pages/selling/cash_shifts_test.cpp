/*
 * Tests the cash-shift flows built on `CorrectionsFixture`, which provides a database, a scripted
 * fake server, recorded notices and authorizations, and a way to find dialogs. Most tests follow
 * one order: start the flow as a task, wait with QTRY_VERIFY until its dialog appears, act on it,
 * press a closing button, then await the task. The covered flows are role gating, reading the
 * typed opening cash, refusals that keep the dialog open, central-status labels, history subtitles
 * and titles, English text, and the layout and approval of a variance decision. `cleanup` resets
 * the language because two tests switch to English.
 */
#include "pages/selling/cash_shifts.h"
#include "core/app_locale.h"
#include "corrections_fixture.h"
#include "data/database/shift_store.h"
#include "pages/selling/selling_dialog.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// The row is inserted with SQL directly, so it has opening cash 0 on BRANCH-001 and no outbox
// entry, unlike shifts opened through `ShiftStore`.
void addShift(CorrectionsFixture& f, const QString& id, const QString& cashier, const QString& status,
              const QString& openedAt = QStringLiteral("2024-03-05T08:00:00.000"))
{
    f.sql(QStringLiteral("INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, opening_cash, status) "
                         "VALUES (?, 'BRANCH-001', ?, ?, 0, ?)"),
          {id, cashier, openedAt, status});
}

// `findChildren` searches recursively, so the list holds every label in the dialog in the order Qt
// returns them.
QStringList labelTexts(QWidget* dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Only labels named "shiftSubtitle" in the history dialog are collected, one per listed shift.
QStringList subtitles(CorrectionsFixture& f)
{
    QStringList texts;
    for (const QLabel* label : f.find<SellingDialog>(QStringLiteral("shiftHistoryDialog"))
                                   ->findChildren<QLabel*>(QStringLiteral("shiftSubtitle")))
        texts << label->text();
    return texts;
}

}  // namespace

class CashShiftsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void rolesWithoutTheTillMayNotManageShifts_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("gudang") << "gudang";
        QTest::newRow("akuntansi") << "akuntansi";
    }

    void rolesWithoutTheTillMayNotManageShifts()
    {
        QFETCH(QString, role);
        CorrectionsFixture f(role);
        // The task is awaited without pressing any button, so for these roles it must finish by
        // itself after posting the notice.
        awaitTask(shiftDialog(f.context()));
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Peran ini tidak dapat mengelola shift kas")});
    }

    void openingCashReadsTypedRupiah_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("dots") << "500.000";
        QTest::newRow("digits") << "500000";
        QTest::newRow("prefix and commas") << "Rp 500,000";
    }

    // The dotted, plain and "Rp"-prefixed comma inputs must all be stored as 500000.
    void openingCashReadsTypedRupiah()
    {
        QFETCH(QString, typed);
        CorrectionsFixture f(QStringLiteral("kasir"));
        auto running = shiftDialog(f.context());
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftDialog")));
        QCOMPARE(f.find<SellingDialog>(QStringLiteral("shiftDialog"))->windowTitle(),
                 QStringLiteral("Buka Shift Kasir"));
        f.find<QLineEdit>(QStringLiteral("shiftAmount"))->setText(typed);
        press(f, "shiftDialog", "shiftConfirm");
        awaitTask(std::move(running));
        const QList<Row> shifts = f.query(QStringLiteral("SELECT id, opening_cash FROM cash_shifts"));
        QCOMPARE(shifts.size(), 1);
        QCOMPARE(shifts.first().integer(QStringLiteral("opening_cash")), 500000);
        // Opening a shift queues an outbox entry whose transaction id is "SHIFT-OPEN-" followed by
        // the shift id, and that entry stays pending until it syncs.
        const QString outboxId = QStringLiteral("SHIFT-OPEN-") + shifts.first().text(QStringLiteral("id"));
        QCOMPARE(f.query(QStringLiteral("SELECT status FROM sync_queue WHERE transaction_id = ?"), {outboxId})
                     .first()
                     .text(QStringLiteral("status")),
                 QStringLiteral("pending"));
        QCOMPARE(f.actions.notices,
                 QStringList{QStringLiteral("Shift dibuka di perangkat; menunggu sinkronisasi pusat")});
    }

    // A refusal keeps the dialog open with its message and what was typed; nothing is stored until it is mended.
    void aRefusedEntryKeepsTheDialogOpen_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // "5o.ooo" uses letters in place of zeros, so it is no amount.
        QTest::newRow("opening that is no amount") << false << "5o.ooo"
                                                   << "Masukkan nominal rupiah 0 atau lebih; contoh 500.000";
        QTest::newRow("negative opening") << false << "-1"
                                          << "Masukkan nominal rupiah 0 atau lebih; contoh 500.000";
        // The open shift starts with 100000, so a count of 95.000 differs by 5000 and needs a
        // reason, which is left empty here.
        QTest::newRow("count that differs without a reason") << true << "95.000"
                                                             << "Alasan selisih kas minimal 5 karakter";
    }

    void aRefusedEntryKeepsTheDialogOpen()
    {
        QFETCH(bool, closing);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        CorrectionsFixture f(QStringLiteral("kasir"));
        // Opening a shift first makes the same dialog ask for the closing count instead of the
        // opening cash.
        if (closing)
            awaitTask(
                ShiftStore(f.database).openShift(QStringLiteral("BRANCH-001"), QStringLiteral("USR-001"), 100000));
        auto running = shiftDialog(f.context());
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftDialog")));
        auto* dialog = f.find<SellingDialog>(QStringLiteral("shiftDialog"));
        f.find<QLineEdit>(QStringLiteral("shiftAmount"))->setText(typed);
        press(f, "shiftDialog", "shiftConfirm");
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("shiftMessage")));
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(f.find<QLabel>(QStringLiteral("shiftMessage"))->text(), message);
        // The typed text survives the refusal unchanged.
        QCOMPARE(f.find<QLineEdit>(QStringLiteral("shiftAmount"))->text(), typed);
        QVERIFY(f.actions.notices.isEmpty());
        press(f, "shiftDialog", "shiftCancel");
        awaitTask(std::move(running));
        // Nothing was stored: no shift opened, or the open one still open.
        QCOMPARE(f.query(QStringLiteral("SELECT id FROM cash_shifts WHERE status = 'open'")).size(), closing ? 1 : 0);
        QCOMPARE(f.query(QStringLiteral("SELECT id FROM cash_shifts")).size(), closing ? 1 : 0);
    }

    // A pending outbox id for the shift decides the label before the server's status does. Without
    // one, the label comes from the server status, and with no server JSON the last argument
    // chooses between "not found at central" and "stored on device". A status it does not know is
    // shown upper-cased.
    void labelsFollowTheOutboxFirst()
    {
        const Json open = parseJson(QStringLiteral(R"({"id":"S1","status":"open"})"));
        const QSet<QString> pendingOpen{QStringLiteral("SHIFT-OPEN-S1")};
        QCOMPARE(shiftCentralLabel(QStringLiteral("S1"), pendingOpen, open, true),
                 QStringLiteral("Menunggu pengiriman buka shift"));
        QCOMPARE(shiftCentralLabel(QStringLiteral("S1"), {QStringLiteral("SHIFT-CLOSE-S1")}, open, true),
                 QStringLiteral("Menunggu pengiriman tutup shift"));
        QCOMPARE(shiftCentralLabel(QStringLiteral("S1"), {}, open, true), QStringLiteral("Terbuka di pusat"));
        QCOMPARE(shiftCentralLabel(QStringLiteral("S1"), {}, Json(), true), QStringLiteral("Belum ditemukan di pusat"));
        QCOMPARE(shiftCentralLabel(QStringLiteral("S1"), {}, Json(), false), QStringLiteral("Tersimpan di perangkat"));
        QCOMPARE(shiftCentralLabel(QStringLiteral("S1"), {}, parseJson(QStringLiteral(R"({"status":"odd"})")), true),
                 QStringLiteral("ODD"));
    }

    // `openShift` leaves a SHIFT-OPEN entry in the outbox, so the subtitle shows the shift as
    // waiting to send even though the server already answers OPEN for it.
    void pendingOpeningShowsWaitingEvenWhenTheServerHasTheShift()
    {
        CorrectionsFixture f(QStringLiteral("kasir"));
        awaitTask(ShiftStore(f.database).openShift(QStringLiteral("BRANCH-001"), QStringLiteral("USR-001"), 5000));
        const QString id = f.query(QStringLiteral("SELECT id FROM cash_shifts")).first().text(QStringLiteral("id"));
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"),
                        FakeAnswer::json(200, QStringLiteral(R"([{"id":"%1","status":"OPEN"}])").arg(id).toUtf8()));
        auto running = showShiftHistory(f.context());
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftHistoryDialog")));
        QCOMPARE(subtitles(f), QStringList{QStringLiteral("Lokal: terbuka · Pusat: Menunggu pengiriman buka shift")});
        press(f, "shiftHistoryDialog", "shiftHistoryClose");
        awaitTask(std::move(running));
    }

    void unreadableCentralListIsSaidInTheDialog()
    {
        CorrectionsFixture f(QStringLiteral("admin"));
        addShift(f, QStringLiteral("S1"), QStringLiteral("USR-001"), QStringLiteral("closed"));
        // A 400 reply is reported in the advice label, and the shift's central part shows "stored
        // on device".
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"), FakeAnswer::reply(400));
        auto running = showShiftHistory(f.context());
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftHistoryDialog")));
        QVERIFY(
            f.find<QLabel>(QStringLiteral("shiftCentralAdvice"))
                ->text()
                .startsWith(QStringLiteral("Status pusat belum dapat diperiksa: Data belum dapat diterima server")));
        QCOMPARE(subtitles(f), QStringList{QStringLiteral("Lokal: ditutup · Pusat: Tersimpan di perangkat")});
        press(f, "shiftHistoryDialog", "shiftHistoryClose");
        awaitTask(std::move(running));
    }

    void pendingApprovalCanBeActedOnOnlyByApprovers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("acts");
        QTest::newRow("kasir") << "kasir" << false;
        QTest::newRow("supervisor") << "supervisor" << true;
    }

    // Every role sees the central status and the variance, -2500 formatted as -Rp2.500. Only an
    // approver's subtitle adds the line inviting a tap.
    void pendingApprovalCanBeActedOnOnlyByApprovers()
    {
        QFETCH(QString, role);
        QFETCH(bool, acts);
        CorrectionsFixture f(role);
        addShift(f, QStringLiteral("S1"), QStringLiteral("USR-001"), QStringLiteral("closed"));
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"),
                        FakeAnswer::json(200, R"([{"id":"S1","status":"pending_approval","variance":-2500}])"));
        auto running = showShiftHistory(f.context());
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftHistoryDialog")));
        QString expected = QStringLiteral("Lokal: ditutup · Pusat: Perlu persetujuan selisih\nSelisih pusat: -Rp2.500");
        if (acts)
            expected += QStringLiteral("\nKetuk untuk menindaklanjuti");
        QCOMPARE(subtitles(f), QStringList{expected});
        press(f, "shiftHistoryDialog", "shiftHistoryClose");
        awaitTask(std::move(running));
    }

    void entryNamesTheCashierAndTheLocalTime_data()
    {
        QTest::addColumn<QString>("cashier");
        QTest::addColumn<QString>("openedAt");
        QTest::addColumn<QString>("title");
        // Titles read as cashier, a dot, then the date as dd/MM/yyyy and the time as HH:mm.
        QTest::newRow("known cashier") << "USR-001"
                                       << "2024-03-05T08:00:00.000"
                                       << "Andi · 05/03/2024 08:00";
        // 01:00 UTC is expected to show as 08:00, seven hours ahead of UTC.
        QTest::newRow("time with a zone") << "USR-001"
                                          << "2024-03-05T01:00:00.000Z"
                                          << "Andi · 05/03/2024 08:00";
        // An unknown cashier id is shown as it is, and an unreadable time is shown verbatim.
        QTest::newRow("unknown cashier") << "USR-404"
                                         << "2024-03-05T08:00:00.000"
                                         << "USR-404 · 05/03/2024 08:00";
        QTest::newRow("unreadable time") << "USR-001"
                                         << "kemarin"
                                         << "Andi · kemarin";
    }

    void entryNamesTheCashierAndTheLocalTime()
    {
        QFETCH(QString, cashier);
        QFETCH(QString, openedAt);
        QFETCH(QString, title);
        CorrectionsFixture f(QStringLiteral("admin"));
        // The workspace is loaded first; the known-cashier rows expect USR-001 to be shown as
        // Andi.
        awaitTask(f.workspace->load());
        addShift(f, QStringLiteral("S1"), cashier, QStringLiteral("closed"), openedAt);
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"), FakeAnswer::json(200, "[]"));
        auto running = showShiftHistory(f.context());
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftHistoryDialog")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("shiftTitle"))->text(), title);
        press(f, "shiftHistoryDialog", "shiftHistoryClose");
        awaitTask(std::move(running));
    }

    void shiftDialogsSpeakEnglish()
    {
        CorrectionsFixture f(QStringLiteral("kasir"));
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        addShift(f, QStringLiteral("S1"), QStringLiteral("USR-001"), QStringLiteral("closed"));
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"), FakeAnswer::json(200, "[]"));
        auto opening = shiftDialog(f.context());
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftDialog")));
        // The expected order includes the "Rp " prefix label beside the amount and the reason
        // label used when closing.
        QCOMPARE(labelTexts(f.find<SellingDialog>(QStringLiteral("shiftDialog"))),
                 (QStringList{"Open Cashier Shift", "Enter the opening cash.", "Opening cash", "Rp ",
                              "Reason if the counted cash differs"}));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("shiftConfirm"))->text(), QStringLiteral("Open Shift"));
        press(f, "shiftDialog", "shiftCancel");
        awaitTask(std::move(opening));
        auto history = showShiftHistory(f.context());
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftHistoryDialog")));
        // With the server answering an empty list, the English subtitle reports the shift as not
        // found at central.
        QCOMPARE(subtitles(f), QStringList{QStringLiteral("Local: closed · Central: Not found on the server yet")});
        press(f, "shiftHistoryDialog", "shiftHistoryClose");
        awaitTask(std::move(history));
    }

    void decisionButtonsStackWhenTheWindowIsNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("wide") << 1366 << false;
        QTest::newRow("narrowest") << 360 << true;
    }

    void decisionButtonsStackWhenTheWindowIsNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        CorrectionsFixture f(QStringLiteral("supervisor"));
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        f.window.resize(width, 768);
        auto running = decideShift(f.context(), QStringLiteral("S1"));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftDecisionDialog")));
        auto* dialog = f.find<SellingDialog>(QStringLiteral("shiftDecisionDialog"));
        QTRY_VERIFY(dialog->isVisible());
        // Posted layout requests are flushed so the button positions read below reflect the
        // resized window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto* approve = f.find<QPushButton>(QStringLiteral("decisionApprove"));
        const auto* reject = f.find<QPushButton>(QStringLiteral("decisionReject"));
        const auto* cancel = f.find<QPushButton>(QStringLiteral("decisionCancel"));
        // Stacked means approve sits strictly above reject, and reject strictly above cancel. At
        // 1366 the three must not form such a column.
        QCOMPARE(approve->y() < reject->y() && reject->y() < cancel->y(), stacked);
        for (const QPushButton* button : {approve, reject, cancel}) {
            // Each button must be at least as wide as its size hint, and its right edge, mapped
            // into dialog coordinates, must lie within the window width.
            QVERIFY(button->width() >= button->sizeHint().width());
            QVERIFY(button->mapTo(dialog, QPoint(button->width(), 0)).x() <= width);
        }
        press(f, "shiftDecisionDialog", "decisionCancel");
        awaitTask(std::move(running));
    }

    void decisionAsksForTheVarianceAuthorisation()
    {
        CorrectionsFixture f(QStringLiteral("supervisor"));
        const QString decision = QStringLiteral("/api/v1/operations/shifts/S1/decision");
        f.server.script("POST", decision, FakeAnswer::json(200, "{}"));
        // The GET is scripted because the history dialog opens after the decision is sent.
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"), FakeAnswer::json(200, "[]"));
        auto running = decideShift(f.context(), QStringLiteral("S1"));
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftDecisionDialog")));
        auto* approve = f.find<QPushButton>(QStringLiteral("decisionApprove"));
        // Approve stays disabled until a reason is typed into the decision's text field.
        QVERIFY(!approve->isEnabled());
        auto* reason = f.find<FormField>(QStringLiteral("decisionReason"));
        QTest::keyClicks(reason->findChild<QPlainTextEdit*>(), QStringLiteral("Uang kembalian"));
        QVERIFY(approve->isEnabled());
        approve->click();
        QTRY_VERIFY(f.find<SellingDialog>(QStringLiteral("shiftHistoryDialog")));
        // Approving first asks for the SHIFT_VARIANCE_APPROVAL authorization, and the returned
        // token is sent as the X-Sensitive-Action-Token header.
        QCOMPARE(f.actions.authorizations,
                 QStringList{QStringLiteral("SHIFT_VARIANCE_APPROVAL: Persetujuan selisih shift memerlukan verifikasi "
                                            "Authenticator.")});
        const FakeRequest sent = f.server.requestsTo(decision).first();
        QCOMPARE(sent.header("X-Sensitive-Action-Token"), QByteArray("token-1"));
        // The request body carries `approved` as true and the typed reason as `note`.
        QCOMPARE(sent.bodyJson()["approved"].get<bool>(), true);
        QCOMPARE(sent.bodyJson()["note"].get<std::string>(), "Uang kembalian");
        QCOMPARE(f.actions.notices, QStringList{QStringLiteral("Selisih shift disetujui di pusat")});
        press(f, "shiftHistoryDialog", "shiftHistoryClose");
        awaitTask(std::move(running));
    }
};

TESSALY_TEST(CashShiftsTest)

}  // namespace tessaly

#include "cash_shifts_test.moc"
