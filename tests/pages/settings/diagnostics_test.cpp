/*
 * Qt Test cases for the diagnostic report and the dialog that shows it, with the interface
 * language reset to Indonesian before each case so notices and titles can be compared as literal
 * text. Each case builds a SupportRun, seeds its database, workspace data or fake server, and then
 * takes one of two paths. It either awaits diagnosticReport directly and checks the JSON it
 * returns, or starts showDiagnostics and drives the dialog's copy and save buttons through the
 * fake platform services. The save cases cover a cancelled file choice, the calls recorded by the
 * fake selector, and the real DialogFileSelector writing into a temporary folder. The last case
 * drops the sync queue table so that building the report fails.
 */
#include "support_services_fixture.h"

#include "core/app_locale.h"
#include "domain/user_notice.h"
#include "host/dialog_file_selector.h"
#include "pages/settings/diagnostics_dialog.h"
#include "pages/settings/diagnostics_report.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/file_bytes.h"
#include "support/file_dialog_answers.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

class DiagnosticsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every case in the class, so each dialog shown below is created after the
    // theme is applied.
    void initTestCase() { theme::applyTheme(); }
    // Runs before each case; every expected notice, title and label below is the Indonesian text,
    // so the language is set again each time.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // A run built with "pemilik" and false has no cloud session and no scripted server, yet the
    // report still carries every top-level key, with zeros and nulls in its sync part.
    void aQuietLocalInstallationReportsNullsAndNoSession()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        const Json report = awaitTask(diagnosticReport(*run.f.workspace));

        // Keys are collected in the order the report yields them, so the comparison fixes both
        // which keys appear and their order; adding, dropping or reordering a field breaks this
        // case.
        QStringList keys;
        for (const auto& [key, value] : report.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, QStringList({"generatedAt", "application", "version", "environment", "platform",
                                    "platformVersion", "company", "branchId", "cashierId", "serverUrl", "serverOnline",
                                    "cloudSessionActive", "sync"}));
        // An unset version label is reported as an empty string, not as null.
        QVERIFY(report["version"] == Json(""));
        // The tests run on Linux.
        QVERIFY(report["platform"] == Json("linux"));
        QVERIFY(report["cloudSessionActive"] == Json(false));
        QVERIFY(report["serverOnline"] == Json(false));
        QVERIFY(report["company"] == Json("Toko Maju"));
        QVERIFY(report["cashierId"] == Json("USR-001"));
        QVERIFY(report["serverUrl"] == Json("https://127.0.0.1:9"));
        // With an empty sync queue both counters are 0 and both attempt fields are null; comparing
        // the dump() text also fixes the key order and the JSON types inside sync.
        QCOMPARE(report["sync"].dump(),
                 std::string(R"({"pending":0,"failed":0,"lastAttemptAt":null,"lastError":null})"));
        // The formatted text indents by two spaces per level: "sync" sits at two spaces and its
        // first member at four.
        QVERIFY(formattedDiagnosticReport(report).contains(QLatin1String("\n  \"sync\": {\n    \"pending\": 0,")));
        const QString text = formattedDiagnosticReport(report);
        // The formatted text must not contain this digit string anywhere.
        QVERIFY(!text.contains(QLatin1String("123456")));
    }

    // The default SupportRun is signed in; scripting the health endpoint to answer UP is what this
    // case relies on for serverOnline to be true.
    void theRowTriedMostGivesTheErrorOnASignedInServer()
    {
        SupportRun run;
        run.server->script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(200, R"({"status":"UP"})"));
        // Two pending rows: A with 3 attempts and error 'tiga' at 08:00, B with 5 attempts and
        // 'lima' at 09:00. Both are counted as pending and as failed, and B, with 5 attempts
        // against 3, supplies lastAttemptAt and lastError.
        run.f.execute(QStringLiteral(
            "INSERT INTO sync_queue (transaction_id, payload, endpoint, method, status, attempts, last_error, "
            "created_at) VALUES ('A', '{}', '/api/v1/x', 'POST', 'pending', 3, 'tiga', '2025-03-01T08:00:00.000Z'), "
            "('B', '{}', '/api/v1/x', 'POST', 'pending', 5, 'lima', '2025-03-01T09:00:00.000Z')"));
        // The workspace's version label appears in the report verbatim, including its "+41"
        // suffix.
        run.f.edit([](WorkspaceData& data) { data.versionLabel = QStringLiteral("2.4.0+41"); });

        const Json report = awaitTask(diagnosticReport(*run.f.workspace));
        QCOMPARE(
            report["sync"].dump(),
            std::string(R"({"pending":2,"failed":2,"lastAttemptAt":"2025-03-01T09:00:00.000Z","lastError":"lima"})"));
        QVERIFY(report["serverOnline"] == Json(true));
        QVERIFY(report["cloudSessionActive"] == Json(true));
        QVERIFY(report["version"] == Json("2.4.0+41"));
        // Even with a live signed-in session, the formatted report must not contain the word
        // "access".
        QVERIFY(!formattedDiagnosticReport(report).contains(QLatin1String("access")));
    }

    void copyPutsTheIndentedReportOnTheClipboard()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        // start runs the flow; f.done turns true only once it has finished, which is what the wait
        // after the copy click checks.
        run.f.start(showDiagnostics(run.context()));
        const QString shown =
            run.f.shownDialog(QStringLiteral("diagnosticsDialog"))->findChild<QPlainTextEdit*>()->toPlainText();
        // The dialog shows the same two-space formatted text, opening with generatedAt as the
        // first key.
        QVERIFY(shown.startsWith(QLatin1String("{\n  \"generatedAt\": ")));
        run.click(QStringLiteral("diagnosticsDialog"), QStringLiteral("diagnosticsCopy"));
        EVENTUALLY_VERIFY(run.f.done);
        // The clipboard receives exactly one text, identical to what the dialog displays.
        QCOMPARE(run.platform().services.copiedTexts, QStringList{shown});
        QCOMPARE(run.lastNotice(), QStringLiteral("Diagnostik disalin tanpa PIN"));
    }

    void aCancelledSaveKeepsTheDialogAndASavedOneClosesIt()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        // The fake selector answers in order: nullopt, a cancel, for the first save, then a path
        // for the second.
        run.platform().fileSelector.answers = {std::nullopt, QStringLiteral("/tmp/laporan.json")};
        run.f.start(showDiagnostics(run.context()));
        QDialog* dialog = run.f.shownDialog(QStringLiteral("diagnosticsDialog"));
        const QString shown = dialog->findChild<QPlainTextEdit*>()->toPlainText();
        run.click(QStringLiteral("diagnosticsDialog"), QStringLiteral("diagnosticsSave"));
        // Waits until the selector has been asked once; processEvents then lets any queued close
        // or notice run before the dialog is checked.
        EVENTUALLY_COMPARE(run.platform().fileSelector.calls.size(), 1);
        QCoreApplication::processEvents();
        // A cancelled choice leaves the dialog open and produces no notice, so the user can try
        // again.
        QVERIFY(dialog->isVisible());
        QVERIFY(run.f.actions.notices.isEmpty());

        run.click(QStringLiteral("diagnosticsDialog"), QStringLiteral("diagnosticsSave"));
        EVENTUALLY_VERIFY(run.f.done);
        // The second recorded call is the save that succeeds; the fake keeps the title, suggested
        // name and bytes it was given.
        const FakeFileSelector::Call saved = run.platform().fileSelector.calls.at(1);
        QCOMPARE(saved.title, QStringLiteral("Simpan laporan diagnostik"));
        // Only digits may sit between the fixed prefix and ".json", so the name changes from run
        // to run but must keep this shape.
        QVERIFY(QRegularExpression(QStringLiteral("^tessaly-pos-diagnostic-\\d+\\.json$"))
                    .match(saved.suggestedName)
                    .hasMatch());
        // The saved bytes are the displayed text encoded as UTF-8, byte for byte.
        QCOMPARE(saved.bytes, shown.toUtf8());
        QCOMPARE(run.lastNotice(), QStringLiteral("Laporan diagnostik berhasil disimpan"));
    }

    // One row writes into the temporary folder; the other uses a path from unwritablePath under
    // the same folder.
    void savingToTheDiskSaysHowItWent_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("saved") << true;
        QTest::newRow("unwritable") << false;
    }

    // With the program's own file selector, which writes the report once the user has answered its dialog.
    void savingToTheDiskSaysHowItWent()
    {
        QFETCH(bool, writable);
        QTemporaryDir folder;
        const QString path = writable ? folder.filePath(QStringLiteral("laporan.json"))
                                      : unwritablePath(folder.path(), QStringLiteral("laporan.json"));
        DialogFileSelector files;
        SupportRun run(QStringLiteral("pemilik"), false, &files);
        // Notices are tied to the page, which is the same window captured at the end of the case.
        run.f.actions.noticeWindow = run.f.page.get();
        run.f.start(showDiagnostics(run.context()));
        // QPointer becomes null if the dialog is deleted after a successful save, which the
        // visibility check below allows for.
        const QPointer<QDialog> dialog = run.f.shownDialog(QStringLiteral("diagnosticsDialog"));
        const QString shown = dialog->findChild<QPlainTextEdit*>()->toPlainText();
        // Registered before the click, because the click is what opens the real file dialog that
        // this answer fills in.
        whenFileDialogShows(choosing(path));
        run.click(QStringLiteral("diagnosticsDialog"), QStringLiteral("diagnosticsSave"));
        // Exactly one notice reports the outcome of the write, whether it succeeded or failed.
        EVENTUALLY_COMPARE(run.f.actions.notices.size(), 1);

        if (writable) {
            QCOMPARE(run.lastNotice(), QStringLiteral("Laporan diagnostik berhasil disimpan"));
            QCOMPARE(readFileBytes(path), shown.toUtf8());
        } else {
            // The notice passes through userNotice before the prefix check, and QVERIFY2 prints
            // the raw notice if the check fails.
            QVERIFY2(userNotice(run.lastNotice()).startsWith(QStringLiteral("Gagal menyimpan file ") + path),
                     qPrintable(run.lastNotice()));
        }
        // A successful save closes the dialog, either hidden or deleted, while a failed one keeps
        // it visible.
        QCOMPARE(dialog && dialog->isVisible(), !writable);
        // mkpath creates the screenshots folder next to the test binary if it is missing; each row
        // saves its own picture, for example diagnostics-save-unwritable.png.
        QDir build(QCoreApplication::applicationDirPath());
        build.mkpath(QStringLiteral("screenshots"));
        windowPicture(run.f.page.get())
            .save(build.filePath(QStringLiteral("screenshots/diagnostics-save-%1.png").arg(QTest::currentDataTag())));
    }

    // Dropping sync_queue makes report building fail, so the flow ends with a notice carrying the
    // reason and leaves no diagnostics dialog in the page's window.
    void aReportThatCannotBeBuiltIsANotice()
    {
        SupportRun run(QStringLiteral("pemilik"), false);
        run.f.execute(QStringLiteral("DROP TABLE sync_queue"));
        run.f.start(showDiagnostics(run.context()));
        EVENTUALLY_VERIFY(run.f.done);
        QVERIFY(run.lastNotice().startsWith(QLatin1String("Diagnostik belum dapat dibuat: ")));
        QVERIFY(!run.f.page->window()->findChild<QDialog*>(QStringLiteral("diagnosticsDialog")));
    }
};

TESSALY_TEST(DiagnosticsTest)

}  // namespace tessaly

#include "diagnostics_test.moc"
