/*
 * Drives each sale correction and cash shift dialog from the keyboard to check how Enter and
 * Escape behave. Each row starts its operation with what it needs (server answers, a sale, an open
 * shift), finds the shown dialog by object name, presses keys, then awaits the operation. After a
 * cancel, the local record counts, the write requests sent, the notices and the authorizations
 * must all be unchanged. After a confirm, exactly one notice appears and the change lands locally
 * or on the server.
 */
#include "corrections_fixture.h"

#include "data/database/shift_store.h"
#include "pages/selling/cash_shifts.h"
#include "pages/selling/provider_refunds.h"
#include "pages/selling/sale_return.h"
#include "pages/selling/void_sale.h"
#include "support/await_task.h"
#include "support/event_wait.h"
#include "support/test_registry.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// Rows store these as int, because the QTest data columns hold the enumerator cast to int.
enum class Opened {
    VoidReason,
    Return,
    PendingRefunds,
    RefundReference,
    OpenShift,
    CloseShift,
    History,
    Recount,
    Decision
};

// The correction or shift operation that shows the dialog, with what it needs in place.
QCoro::Task<> start(CorrectionsFixture& f, Opened opened)
{
    switch (opened) {
        case Opened::VoidReason:
            // Each case returns the operation's task unawaited, so the test can work the dialog
            // first and await the task afterwards.
            return voidSaleDialog(f.context(), f.historyRow(kSale));
        case Opened::Return:
            return saleReturnDialog(f.context(), f.historyRow(kSale));
        case Opened::PendingRefunds:
        // Both refund rows open the pending list with one refund, RET-1; the reference row then
        // clicks that item.
        case Opened::RefundReference:
            f.server.script("GET", QStringLiteral("/api/v1/sync/sales/returns/pending"),
                            FakeAnswer::json(200, R"([{"id":"RET-1","refund_method":"QRIS","refund_amount":9000}])"));
            return pendingProviderRefundsDialog(f.context());
        case Opened::CloseShift:
            // Opening a shift first, with 5000 opening cash, makes the shift dialog the closing
            // one.
            awaitTask(ShiftStore(f.database).openShift(QStringLiteral("BRANCH-001"), QStringLiteral("USR-001"), 5000));
            return shiftDialog(f.context());
        case Opened::OpenShift:
            return shiftDialog(f.context());
        case Opened::History:
            f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"), FakeAnswer::json(200, "[]"));
            return showShiftHistory(f.context());
        case Opened::Recount:
            // The recount carries a counted cash of 0.
            return recountShift(f.context(), QStringLiteral("S1"), parseJson(QStringLiteral(R"({"counted_cash":0})")));
        case Opened::Decision:
            return decideShift(f.context(), QStringLiteral("S1"));
    }
    // Every enumerator returns inside the switch, so control never reaches this point.
    Q_UNREACHABLE();
}

QDialog* shown(CorrectionsFixture& f, const QString& name)
{
    return shownChild<QDialog>(&f.window, name);
}

// Enter where the cashier presses it: in the focused one-line field (which hands it on to the dialog), otherwise
// on the dialog.
void pressEnter(QDialog* dialog)
{
    QWidget* target = qobject_cast<QLineEdit*>(dialog->focusWidget()) ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, Qt::Key_Return);
}

// What a correction or a shift could have changed here.
QList<qint64> localRecords(CorrectionsFixture& f)
{
    QList<qint64> counts;
    // Counting several tables catches a correction or shift change wherever it lands.
    for (const char* table : {"sales_returns", "cash_shifts", "sync_queue", "stock_movements", "audit_log"})
        counts << f.query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QLatin1String(table))
                      .first()
                      .integer(QStringLiteral("n"));
    // Open shifts are counted on their own, because closing a shift changes its status but not the
    // number of rows.
    counts << f.query(QStringLiteral("SELECT COUNT(*) AS n FROM cash_shifts WHERE status = 'open'"))
                  .first()
                  .integer(QStringLiteral("n"));
    return counts;
}

int writesSent(const CorrectionsFixture& f)
{
    int writes = 0;
    for (const FakeRequest& request : f.server.requests())
        writes += request.method != "GET";
    return writes;
}

}  // namespace

class CorrectionDialogKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapeCancelsAndEnterNeedsAnEnabledButton_data()
    {
        QTest::addColumn<int>("opening");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("void reason") << int(Opened::VoidReason) << "reasonDialog";
        QTest::newRow("return, no quantity") << int(Opened::Return) << "returnDialog";
        QTest::newRow("pending refunds") << int(Opened::PendingRefunds) << "pendingRefundsDialog";
        QTest::newRow("refund reference, blank") << int(Opened::RefundReference) << "refundReferenceDialog";
        QTest::newRow("open shift, empty amount") << int(Opened::OpenShift) << "shiftDialog";
        QTest::newRow("close shift, empty amount") << int(Opened::CloseShift) << "shiftDialog";
        QTest::newRow("shift status") << int(Opened::History) << "shiftHistoryDialog";
        QTest::newRow("recount, no reason") << int(Opened::Recount) << "shiftRecountDialog";
        QTest::newRow("decision, no reason") << int(Opened::Decision) << "shiftDecisionDialog";
    }

    // Enter leaves a dialog open while its primary button is disabled, or when its check fails; Escape closes it,
    // and nothing is recorded, sent or told. The status list has only its close button: Enter closes it.
    void escapeCancelsAndEnterNeedsAnEnabledButton()
    {
        QFETCH(int, opening);
        const auto opened = Opened(opening);
        QFETCH(QString, dialog);
        CorrectionsFixture f(QStringLiteral("supervisor"));
        f.actions.dialogsOver = &f.window;
        // This synced, completed sale is the one the void and return dialogs act on.
        f.addSale(kSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
        f.window.show();
        auto running = start(f, opened);
        // The baseline is taken after start, so the shift opened for the close row is part of it.
        const QList<qint64> before = localRecords(f);
        if (opened == Opened::RefundReference) {
            auto* list = shownChild<QListWidget>(&f.window, QStringLiteral("pendingRefundsList"));
            // Clicking the first pending refund opens its reference dialog.
            Q_EMIT list->itemClicked(list->item(0));
        }
        QDialog* shownDialog = shown(f, dialog);
        if (opened == Opened::OpenShift || opened == Opened::CloseShift)
            f.find<QLineEdit>(QStringLiteral("shiftAmount"))->clear();

        pressEnter(shownDialog);
        // The status list's one button closes it, so Enter does; every other dialog waits for its answer.
        QCOMPARE(shownDialog->isVisible(), opened != Opened::History);
        if (shownDialog->isVisible())
            QTest::keyClick(shownDialog, Qt::Key_Escape);
        awaitTask(std::move(running));
        // The dialog may already be deleted, or only hidden.
        QVERIFY(!f.find<QDialog>(dialog) || !f.find<QDialog>(dialog)->isVisible());
        QCOMPARE(localRecords(f), before);
        QCOMPARE(writesSent(f), 0);
        QCOMPARE(f.actions.notices, QStringList());
        QCOMPARE(f.actions.authorizations, QStringList());
    }

    void enterConfirmsAnEnabledButton_data()
    {
        QTest::addColumn<int>("opening");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("open shift") << int(Opened::OpenShift) << "shiftDialog";
        QTest::newRow("decision") << int(Opened::Decision) << "shiftDecisionDialog";
    }

    void enterConfirmsAnEnabledButton()
    {
        QFETCH(int, opening);
        const auto opened = Opened(opening);
        QFETCH(QString, dialog);
        CorrectionsFixture f(QStringLiteral("supervisor"));
        // Both answers are scripted for every row, because the decision posts and then reloads the
        // shift list; the open shift row uses neither.
        f.server.script("POST", QStringLiteral("/api/v1/operations/shifts/S1/decision"), FakeAnswer::json(200, "{}"));
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"), FakeAnswer::json(200, "[]"));
        f.window.show();
        auto running = start(f, opened);
        QDialog* shownDialog = shown(f, dialog);
        if (opened == Opened::OpenShift) {
            f.find<QLineEdit>(QStringLiteral("shiftAmount"))->clear();
            // The cleared field receives an opening cash of 250000, which the query below expects.
            QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("shiftAmount")), QStringLiteral("250000"));
        } else {
            // A reason is typed into the dialog's plain text field so its confirm button can act.
            QTest::keyClicks(shownDialog->findChild<QPlainTextEdit*>(), QStringLiteral("Kas sudah cocok"));
        }
        pressEnter(shownDialog);
        if (opened == Opened::Decision) {
            // The decision is sent, then the status list opens again.
            QDialog* history = shown(f, QStringLiteral("shiftHistoryDialog"));
            QTest::keyClick(history, Qt::Key_Escape);
        }
        awaitTask(std::move(running));
        // Exactly one notice is told, whichever dialog was confirmed.
        QCOMPARE(f.actions.notices.size(), 1);
        if (opened == Opened::OpenShift)
            QCOMPARE(f.query(QStringLiteral("SELECT opening_cash FROM cash_shifts"))
                         .first()
                         .integer(QStringLiteral("opening_cash")),
                     250000);
        else
            QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/operations/shifts/S1/decision")).size(), 1);
    }
};

TESSALY_TEST(CorrectionDialogKeysTest)

}  // namespace tessaly

#include "correction_dialog_keys_test.moc"
