/*
 * Tests for the printer settings dialog, run against the printers listed by the fake printing
 * service. PrinterRun seeds those printers and the stored workspace printer setup, starts
 * printerDialog, and keeps the dialog it shows. choose selects a combo item by its data value, and
 * press clicks a closing button and waits for the flow to finish. The cases check what Save writes
 * to settings and workspace data, that Cancel and Escape store nothing, how a test print behaves
 * while the dialog stays open, and that a failed write keeps the old settings.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/printer_dialog.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// The printer dialog opened from the page, over the printers the system lists.
struct PrinterRun {
    SettingsFixture f;
    PrinterSettingsDialog* dialog = nullptr;

    // Defaults to one listed printer, "Kasir-80", and default settings; both are seeded before the
    // dialog is opened so it starts from them.
    explicit PrinterRun(const QStringList& printers = {QStringLiteral("Kasir-80")}, PrinterSettings stored = {})
    {
        for (const QString& name : printers)
            f.folder.platform().printing.printers << PrinterInfo{name, false};
        f.edit([&stored](WorkspaceData& data) { data.printerSetup = stored; });
        f.start(printerDialog(*f.workspace, f.actions, f.page.get()));
        // The cast assumes the dialog registered as "printerDialog" is a PrinterSettingsDialog.
        dialog = static_cast<PrinterSettingsDialog*>(f.shownDialog(QStringLiteral("printerDialog")));
    }
    QComboBox* choice(const char* name) const { return dialog->findChild<QComboBox*>(QLatin1String(name)); }
    void choose(const char* name, const QVariant& value) const
    {
        QComboBox* box = choice(name);
        // findData returns -1 when no item carries the value, and index -1 leaves the box with no
        // selection rather than failing.
        box->setCurrentIndex(box->findData(value));
    }
    QPushButton* button(const char* name) const { return dialog->findChild<QPushButton*>(QLatin1String(name)); }
    // Waits for the flow to finish, so it suits only buttons that end the dialog; the test-print
    // button is clicked directly instead.
    void press(const char* name)
    {
        button(name)->click();
        EVENTUALLY_VERIFY(f.done);
    }
};

}  // namespace

class PrinterDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // An empty data value selects the system-dialog entry; auto print is checked, yet with no
    // printer it is stored and applied as off, and the summary shows the 80 mm, confirm-first,
    // 1-copy defaults.
    void autoPrintWithoutAPrinterIsStoredOff()
    {
        PrinterRun run;
        run.choose("printerChoice", QString());
        run.dialog->findChild<QCheckBox*>(QStringLiteral("autoPrintSwitch"))->setChecked(true);
        run.press("printerDialogSave");

        QCOMPARE(run.f.storedSetting(QStringLiteral("auto_print")), QStringLiteral("false"));
        QCOMPARE(run.f.storedSetting(QStringLiteral("printer_url")), QString());
        QVERIFY(!run.f.workspace->data().printerSetup.autoPrint);
        QCOMPARE(run.f.actions.notices, QStringList{QStringLiteral("Pengaturan printer disimpan")});
        QCOMPARE(run.f.find<QLabel>(QStringLiteral("printerSummary"))->text(),
                 QStringLiteral("Kertas 80 mm · Konfirmasi sebelum cetak · 1 salinan"));
    }

    // Orientation is offered only for the 140 paper width; landscape chosen there survives a
    // switch back to 80, so the setup stores 80 with landscape still true.
    void theOrientationIsKeptWhenTheSheetIsLeft()
    {
        PrinterRun run;
        run.choose("paperChoice", 140);
        QVERIFY(run.choice("orientationChoice")->isVisibleTo(run.dialog));
        run.choose("orientationChoice", true);
        run.choose("paperChoice", 80);
        QVERIFY(!run.choice("orientationChoice")->isVisibleTo(run.dialog));
        run.choose("printerChoice", QStringLiteral("Kasir-80"));
        run.choose("copiesChoice", 2);
        run.dialog->findChild<QCheckBox*>(QStringLiteral("autoPrintSwitch"))->setChecked(true);
        run.press("printerDialogSave");

        // The printer name fills both of the first two fields, followed by width 80, two true
        // flags and 2 copies.
        const PrinterSettings expected{QStringLiteral("Kasir-80"), QStringLiteral("Kasir-80"), 80, true, true, 2};
        QCOMPARE(run.f.workspace->data().printerSetup, expected);
        QCOMPARE(run.f.storedSetting(QStringLiteral("paper_width")), QStringLiteral("80"));
        QCOMPARE(run.f.storedSetting(QStringLiteral("invoice_landscape")), QStringLiteral("true"));

        // Reopening with the saved setup and picking 140 again shows the kept landscape choice.
        PrinterRun again({QStringLiteral("Kasir-80")}, expected);
        again.choose("paperChoice", 140);
        QCOMPARE(again.choice("orientationChoice")->currentText(), QStringLiteral("Landscape - 21,5 × 14 cm"));
        again.press("printerDialogCancel");
    }

    // A stored printer that is no longer listed falls back to the system-dialog entry; saving then
    // clears the URL and name and turns auto print off.
    void aPrinterNoLongerListedIsTheSystemDialog()
    {
        PrinterSettings stored;
        stored.printerUrl = stored.printerName = QStringLiteral("Gudang-58");
        stored.autoPrint = true;
        PrinterRun run({QStringLiteral("Kasir-80")}, stored);
        QCOMPARE(run.choice("printerChoice")->currentText(), QStringLiteral("Pilih saat mencetak (dialog sistem)"));
        run.press("printerDialogSave");

        QCOMPARE(run.f.storedSetting(QStringLiteral("printer_url")), QString());
        QCOMPARE(run.f.storedSetting(QStringLiteral("printer_name")), QString());
        QCOMPARE(run.f.storedSetting(QStringLiteral("auto_print")), QStringLiteral("false"));
    }

    void withoutPrintersThereIsNoTestPrint()
    {
        // With no printers the choice holds only the system-dialog entry, and the test-print
        // button is hidden.
        PrinterRun run(QStringList{});
        QCOMPARE(run.choice("printerChoice")->count(), 1);
        QVERIFY(!run.button("testPrintButton")->isVisibleTo(run.dialog));
        run.press("printerDialogCancel");
        QVERIFY(run.f.actions.notices.isEmpty());
        QCOMPARE(run.f.storedSetting(QStringLiteral("paper_width")), std::nullopt);
    }

    // A test print sends one job with 1 copy even though 3 were chosen; the dialog stays open and
    // the button is enabled again afterwards.
    void aTestPrintsOneReceiptAndKeepsTheDialog()
    {
        PrinterRun run;
        run.choose("printerChoice", QStringLiteral("Kasir-80"));
        run.choose("copiesChoice", 3);
        run.dialog->findChild<QCheckBox*>(QStringLiteral("autoPrintSwitch"))->setChecked(true);
        QVERIFY(run.button("testPrintButton")->isVisibleTo(run.dialog));
        run.button("testPrintButton")->click();
        EVENTUALLY_VERIFY(!run.f.actions.notices.isEmpty());
        QCOMPARE(run.f.actions.notices, QStringList{QStringLiteral("Tes printer berhasil: Kasir-80")});

        const QList<FakePrinting::Job>& jobs = run.f.folder.platform().printing.jobs;
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().copies, 1);
        QCOMPARE(jobs.first().printerName, QStringLiteral("Kasir-80"));
        QVERIFY(run.dialog->isVisible());
        QVERIFY(run.button("testPrintButton")->isEnabled());

        // Cancelling after the test stores nothing.
        run.press("printerDialogCancel");
        QCOMPARE(run.f.storedSetting(QStringLiteral("print_copies")), std::nullopt);
    }

    // answerLater holds the fake print back, so the button stays disabled while it runs; after the
    // dialog is cancelled the late success notice still arrives once and nothing is stored.
    void aDialogClosedDuringATestIsLeftAlone()
    {
        PrinterRun run;
        run.f.folder.platform().printing.answerLater = true;
        run.choose("printerChoice", QStringLiteral("Kasir-80"));
        run.button("testPrintButton")->click();
        QVERIFY(!run.button("testPrintButton")->isEnabled());
        run.press("printerDialogCancel");
        EVENTUALLY_COMPARE(run.f.actions.notices.size(), 1);
        QVERIFY(run.f.actions.notices.first().startsWith(QStringLiteral("Tes printer berhasil: ")));
        QCOMPARE(run.f.storedSetting(QStringLiteral("printer_url")), std::nullopt);
    }

    void aFailedWriteKeepsTheOldSettingsAndSaysWhy()
    {
        PrinterRun run;
        run.choose("paperChoice", 58);
        // Dropping the settings table makes the save fail; the notice gives the reason and the
        // workspace keeps width 80 instead of the chosen 58.
        run.f.execute(QStringLiteral("DROP TABLE settings"));
        run.press("printerDialogSave");

        QCOMPARE(run.f.actions.notices.size(), 1);
        QVERIFY2(run.f.actions.notices.first().startsWith(QStringLiteral("Pengaturan printer belum tersimpan: ")),
                 qPrintable(run.f.actions.notices.first()));
        QCOMPARE(run.f.workspace->data().printerSetup.paperWidth, 80);
    }

    void escapeClosesWithoutSaving()
    {
        PrinterRun run;
        run.choose("paperChoice", 58);
        // Escape behaves like Cancel: the flow ends and neither the setting nor the workspace
        // width changes.
        QTest::keyClick(run.dialog, Qt::Key_Escape);
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.f.storedSetting(QStringLiteral("paper_width")), std::nullopt);
        QCOMPARE(run.f.workspace->data().printerSetup.paperWidth, 80);
    }
};

TESSALY_TEST(PrinterDialogTest)

}  // namespace tessaly

#include "printer_dialog_test.moc"
