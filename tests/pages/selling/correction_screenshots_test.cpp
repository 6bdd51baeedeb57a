/*
 * Takes pictures of the sale and shift correction dialogs for every language and width in the data
 * rows, and only when TESSALY_SCREENSHOTS is set. Each row builds a fresh CorrectionsFixture,
 * seeds three sales and fills the window with the reports page. It then drives each dialog in a
 * fixed order: start it, wait until it is laid out, picture it through Camera, close it with
 * Escape and await the task that opened it. The fake server is scripted before each step that asks
 * it something. Later steps depend on earlier ones, such as the closing shift dialog, which needs
 * a shift opened in the store first.
 */
#include "corrections_fixture.h"

#include "core/app_locale.h"
#include "data/database/shift_store.h"
#include "pages/page_factory.h"
#include "pages/reports/reports_page.h"
#include "pages/selling/cash_shifts.h"
#include "support/await_task.h"
#include "support/event_wait.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// Completed and synced: it may be voided or returned.
const QString kActiveSale = QStringLiteral("SALE-0001");
// Voided here, not yet confirmed by the server: its void is finished.
const QString kPendingVoid = QStringLiteral("SALE-0002");
// Voided and synced: nothing is left to do.
const QString kFinishedVoid = QStringLiteral("SALE-0003");

// The middle of the three widths theDialogs_data runs; the other two are written inline there.
const int kNarrowWidth = 480;

// Flushes pending layout requests and then the other queued events, so the dialog returned by
// shownChild has its final geometry before a picture is taken.
QDialog* shownForPicture(CorrectionsFixture& f, const QString& name)
{
    QDialog* dialog = shownChild<QDialog>(&f.window, name);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return dialog;
}

// Spins the event loop until no dialog of that name is under the window or the one found is
// hidden. The shift and shift history dialogs reuse the same names, so a later lookup would
// otherwise find the old dialog.
void waitUntilClosed(CorrectionsFixture& f, const QString& name)
{
    runEventsUntil([&f, &name] {
        auto* dialog = f.find<QDialog>(name);
        return !dialog || !dialog->isVisible();
    });
}

// Pictures of one language at one window width, named <what>-<language>-<width>.
struct Camera {
    // The fixture whose window is pictured; Camera holds a reference, so the fixture must outlive
    // it.
    CorrectionsFixture& f;
    // Appended to every file name, for example "-en-360" for English at 360 pixels.
    QString suffix;

    // Settles the layout as shownForPicture does, creates the screenshots folder beside the test
    // executable if needed, and saves the whole window as screenshots/<what><suffix>.png.
    void shoot(const QString& what) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath(QStringLiteral("screenshots"));
        windowPicture(&f.window).save(
            folder.filePath(QStringLiteral("screenshots/") + what + suffix + QStringLiteral(".png")));
    }

    // Pictures the dialog once it is open, then closes it with Escape.
    void shootAndEscape(const QString& dialogName, const QString& what) const
    {
        shownForPicture(f, dialogName);
        shoot(what);
        // The dialog is looked up by name again, and the key goes to it.
        QTest::keyClick(f.find<QDialog>(dialogName), Qt::Key_Escape);
        // Closing is waited for so the next step starts with no dialog of this name open.
        waitUntilClosed(f, dialogName);
    }
};

// Clicks the first button with that object name found anywhere under the widget (findChild
// searches recursively).
void press(QWidget* within, const char* button)
{
    within->findChild<QAbstractButton*>(QLatin1String(button))->click();
}

void typeQuantity(CorrectionsFixture& f, int line, const QString& text)
{
    auto* field = f.find<QDialog>(QStringLiteral("returnDialog"))
                      ->findChildren<FormField*>(QStringLiteral("returnQuantity"))
                      .at(line)
                      ->findChild<QLineEdit*>();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Writes a shift row straight into cash_shifts in BRANCH-001 with 500000 opening cash, without
// going through ShiftStore, so a shift can be given any cashier, time and status.
void addShiftAt(CorrectionsFixture& f, const QString& id, const QString& cashier, const QString& openedAt,
                const QString& status)
{
    f.sql(QStringLiteral("INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, opening_cash, status) "
                         "VALUES (?, 'BRANCH-001', ?, ?, 500000, ?)"),
          {id, cashier, openedAt, status});
}

// Types the cash into the open shift dialog and confirms; waits until it shows the refusal, open again.
void enterRefusedCash(CorrectionsFixture& f, const QString& cash)
{
    f.find<QLineEdit>(QStringLiteral("shiftAmount"))->setText(cash);
    press(f.find<QDialog>(QStringLiteral("shiftDialog")), "shiftConfirm");
    // The refusal counts as shown only when the message label exists and the dialog is still
    // visible.
    runEventsUntil([&f] {
        return f.find<QLabel>(QStringLiteral("shiftMessage")) &&
               f.find<QDialog>(QStringLiteral("shiftDialog"))->isVisible();
    });
}

// Seeds the three sales named above. The active sale gets a second item line of 1.5 units of P-2
// on top of the P-1 line that addSale writes, so the return dialog shows two quantity fields.
void addSales(CorrectionsFixture& f)
{
    f.addSale(kActiveSale, QStringLiteral("COMPLETED"), QStringLiteral("synced"));
    f.sql(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES (?, 'P-2', 1.5, "
                         "10000)"),
          {kActiveSale});
    f.addSale(kPendingVoid, QStringLiteral("VOIDED"), QStringLiteral("pending"));
    f.addSale(kFinishedVoid, QStringLiteral("VOIDED"), QStringLiteral("synced"));
}

// The reports page filling the window, once it shows its history.
ReportsPage* showReportsPage(CorrectionsFixture& f, int width)
{
    // The workspace is loaded again so the page reads the sales seeded after the fixture was
    // built.
    awaitTask(f.workspace->load());
    // A zero-margin layout on the window makes the page fill it at the chosen width.
    auto* layout = new QVBoxLayout(&f.window);
    layout->setContentsMargins(0, 0, 0, 0);
    // qobject_cast yields null if the built page is not a ReportsPage.
    auto* page = qobject_cast<ReportsPage*>(buildPage(7, *f.workspace, f.actions, &f.window));
    layout->addWidget(page);
    f.window.resize(width, 768);
    f.window.show();
    // Waits until the page has its result and has built a historyVoid button, that is, until the
    // history rows are in place.
    runEventsUntil(
        [page] { return page->result() && page->findChild<QAbstractButton*>(QStringLiteral("historyVoid")); });
    return page;
}

}  // namespace

// One data-driven test, so every language and width gets its own fixture and pictures.
class CorrectionScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping in initTestCase skips every row of the class at once.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        theme::applyTheme();
    }

    // AppLocale is a single shared instance, so each row's language is reset to "id" after it, or
    // later tests would start in English.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // Two languages times three widths give six rows, tagged like "en-480".
    void theDialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char* language : {"id", "en"})
            for (const int width : {1366, kNarrowWidth, 360})
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
    }

    // The corrections opened from the reports page (its table when wide, its history cards when narrow) and the
    // shift dialogs, over a window of that width and 768 pixels high.
    void theDialogs()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        CorrectionsFixture f(QStringLiteral("admin"));
        AppLocale::instance().setLanguageCode(language);
        // With dialogsOver set, ScriptedActions opens the real reason and code dialogs over the
        // window instead of answering from its fields.
        f.actions.dialogsOver = &f.window;
        // For language "en" and width 360 the suffix is "-en-360", so shoot("reports") writes
        // screenshots/reports-en-360.png.
        const Camera camera{f, QStringLiteral("-%1-%2").arg(language).arg(width)};
        addSales(f);
        ReportsPage* page = showReportsPage(f, width);
        // The history (table or cards) in view behind the dialogs.
        page->findChild<QScrollArea*>(QStringLiteral("reportsScroll"))
            ->ensureWidgetVisible(page->findChild<QWidget*>(QStringLiteral("historyCardFrame")), 0, 0);
        camera.shoot(QStringLiteral("reports"));

        // The three cases of the void: a reason for a new one; no reason, only the authorisation, to finish one
        // voided here; no button for one voided and synced.
        QCOMPARE(page->findChildren<QAbstractButton*>(QStringLiteral("historyVoid")).size(), 1);
        QCOMPARE(page->findChildren<QAbstractButton*>(QStringLiteral("historyFinishVoid")).size(), 1);
        press(page, "historyVoid");
        camera.shootAndEscape(QStringLiteral("reasonDialog"), QStringLiteral("void-reason"));
        // Scripted before the press, so the status request sent while finishing the pending void
        // finds an answer.
        f.server.script("GET", QStringLiteral("/api/v1/sync/sales/") + kPendingVoid + QStringLiteral("/status"),
                        FakeAnswer::json(200, R"({"status":"COMPLETED"})"));
        press(page, "historyFinishVoid");
        // Finishing asks only for the authorisation, so the code dialog is the one pictured.
        camera.shootAndEscape(QStringLiteral("sensitiveCodeDialog"), QStringLiteral("void-finish"));

        press(page, "historyReturn");
        // Used here only to wait for the return dialog to be laid out before typing.
        shownForPicture(f, QStringLiteral("returnDialog"));
        typeQuantity(f, 0, QStringLiteral("1"));
        typeQuantity(f, 1, QStringLiteral("1"));
        // One of each line is recorded, and the dialog is pictured in whatever state that leaves
        // it, as return-error.
        press(f.find<QDialog>(QStringLiteral("returnDialog")), "returnRecord");
        camera.shoot(QStringLiteral("return-error"));
        typeQuantity(f, 0, QStringLiteral("0"));
        // The quantity is typed with a decimal comma; the dialog is pictured in the state these
        // two values give.
        typeQuantity(f, 1, QStringLiteral("1,5"));
        camera.shootAndEscape(QStringLiteral("returnDialog"), QStringLiteral("return-refund"));

        // Two pending refunds are scripted before the button is pressed that asks the server for
        // them.
        f.server.script("GET", QStringLiteral("/api/v1/sync/sales/returns/pending"),
                        FakeAnswer::json(200, R"([{"id":"RET-1","refund_method":"QRIS","refund_amount":9000},
                                                  {"id":"RET-2","refund_method":"KARTU","refund_amount":125000}])"));
        press(page, "pendingRefunds");
        shownForPicture(f, QStringLiteral("pendingRefundsDialog"));
        camera.shoot(QStringLiteral("pending-refunds"));
        auto* list = f.find<QListWidget>(QStringLiteral("pendingRefundsList"));
        // The signal is emitted for the first item directly instead of clicking it; this opens the
        // refund reference dialog.
        Q_EMIT list->itemClicked(list->item(0));
        camera.shootAndEscape(QStringLiteral("refundReferenceDialog"), QStringLiteral("refund-reference"));

        // No shift is open in the store yet, so this task opens the shift-opening dialog; it is
        // awaited only after Escape has closed it.
        auto opening = shiftDialog(f.context());
        shownForPicture(f, QStringLiteral("shiftDialog"));
        camera.shoot(QStringLiteral("shift-open"));
        // The cash text is not a rupiah amount, so the dialog stays open with its message.
        enterRefusedCash(f, QStringLiteral("5o.ooo"));
        camera.shootAndEscape(QStringLiteral("shiftDialog"), QStringLiteral("shift-open-refused"));
        awaitTask(std::move(opening));
        // Opens a shift through ShiftStore so that the next shiftDialog call shows the closing
        // dialog.
        awaitTask(ShiftStore(f.database).openShift(QStringLiteral("BRANCH-001"), QStringLiteral("USR-001"), 500000));
        auto closing = shiftDialog(f.context());
        shownForPicture(f, QStringLiteral("shiftDialog"));
        camera.shoot(QStringLiteral("shift-close"));
        enterRefusedCash(f, QStringLiteral("450.000"));
        camera.shootAndEscape(QStringLiteral("shiftDialog"), QStringLiteral("shift-close-refused"));
        awaitTask(std::move(closing));

        // Two closed shifts are stored locally under the ids the scripted history reply below
        // lists.
        addShiftAt(f, QStringLiteral("S-APPROVE"), QStringLiteral("USR-001"), QStringLiteral("2024-03-04T08:00:00.000"),
                   QStringLiteral("closed"));
        addShiftAt(f, QStringLiteral("S-RECOUNT"), QStringLiteral("USR-404"), QStringLiteral("2024-03-03T08:00:00.000"),
                   QStringLiteral("closed"));
        // The shift state handed to recountShift, with expected and counted cash.
        const Json recount = parseJson(
            QStringLiteral(R"({"id":"S-RECOUNT","status":"REOPEN_REQUIRED","expected_cash":750000,"counted_cash":)"
                           R"(725000})"));
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"),
                        FakeAnswer::json(200, R"([{"id":"S-APPROVE","status":"PENDING_APPROVAL","variance":-25000},)"
                                              R"({"id":"S-RECOUNT","status":"REOPEN_REQUIRED","variance":-25000}])"));
        auto history = showShiftHistory(f.context());
        camera.shootAndEscape(QStringLiteral("shiftHistoryDialog"), QStringLiteral("shift-history"));
        awaitTask(std::move(history));
        // A 400 reply to the same request gives the unreadable history picture.
        f.server.script("GET", QStringLiteral("/api/v1/operations/shifts"), FakeAnswer::reply(400));
        auto unreadable = showShiftHistory(f.context());
        camera.shootAndEscape(QStringLiteral("shiftHistoryDialog"), QStringLiteral("shift-history-unreadable"));
        awaitTask(std::move(unreadable));

        auto recounting = recountShift(f.context(), QStringLiteral("S-RECOUNT"), recount);
        camera.shootAndEscape(QStringLiteral("shiftRecountDialog"), QStringLiteral("shift-recount"));
        awaitTask(std::move(recounting));
        auto deciding = decideShift(f.context(), QStringLiteral("S-APPROVE"));
        camera.shootAndEscape(QStringLiteral("shiftDecisionDialog"), QStringLiteral("shift-decision"));
        awaitTask(std::move(deciding));
        // None of the flows above raised a notice through the actions.
        QVERIFY(f.actions.notices.isEmpty());
    }
};

// Registers the class with the test runner.
TESSALY_TEST(CorrectionScreenshotsTest)

}  // namespace tessaly

#include "correction_screenshots_test.moc"
