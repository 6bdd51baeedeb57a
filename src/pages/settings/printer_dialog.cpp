/*
 * Edits the receipt-printer settings and saves them. printerDialog lists printers through the
 * Printing plugin and opens PrinterSettingsDialog with the workspace's current printerSetup. It
 * connects the dialog's testRequested signal to runTestPrint, which prints with testSettings while
 * the button shows its busy state. After the dialog finishes, an accepted result is written
 * through SettingsStore and copied into workspace data only when the write succeeded; a failure
 * becomes a notice. Inside the dialog the combo boxes carry the values as item data, and
 * showChoices and retranslate keep visibility and texts current.
 */
#include "pages/settings/printer_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database/settings_store.h"
#include "data/documents/receipt_service.h"
#include "domain/sync_advice.h"
#include "pages/settings/busy_icon.h"
#include "ui/form_widgets.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <optional>

namespace tessaly {

namespace {

// Paper-width item data for the invoice sheet, beside the widths 58 and 80; only this value makes
// the orientation field visible.
constexpr int kInvoiceSheet = 140;

QComboBox* choice(const QString& objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    return box;
}

// A value no item carries selects the first item. For example, a stored printerUrl that is not
// listed selects index 0, the system-dialog entry with empty data. A stored paper width of 70
// selects "58 mm", and printCopies 5 selects one copy.
void selectData(QComboBox* box, const QVariant& value)
{
    const int index = box->findData(value);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

QCoro::Task<> runTestPrint(QPointer<PrinterSettingsDialog> dialog, Printing* printing, Clock* clock,
                           ShellActions* actions, QPointer<QWidget> page)
{
    // Started from the dialog's own signal, so the dialog still exists here. The settings are read
    // before the first co_await, so edits made during the print do not change this test.
    dialog->setTestRunning(true);
    const PrinterSettings settings = dialog->testSettings();
    auto printingTest = ReceiptService::testPrinter(*printing, settings, clock->now());
    const PrintResult result = co_await std::move(printingTest);
    // The dialog may be closed and deleted while the print runs; the QPointer is null then and the
    // reset is skipped.
    if (dialog)
        dialog->setTestRunning(false);
    // The result is reported only while the settings page still exists.
    if (!page)
        co_return;
    actions->notify(result.ok ? QStringLiteral("Tes printer berhasil: ") + result.printer
                              : QStringLiteral("Tes printer gagal: ") + result.error);
}

}  // namespace

PrinterSettingsDialog::PrinterSettingsDialog(QWidget* window, QList<PrinterInfo> printers,
                                             const PrinterSettings& stored)
    : BackdropDialog(window, QString()),
      m_printers(std::move(printers)),
      m_printer(choice(QStringLiteral("printerChoice"))),
      m_paper(choice(QStringLiteral("paperChoice"))),
      m_orientation(choice(QStringLiteral("orientationChoice"))),
      m_copies(choice(QStringLiteral("copiesChoice"))),
      m_autoPrint(new QCheckBox),
      m_test(new QPushButton)
{
    setObjectName(QStringLiteral("printerDialog"));
    const int width = setCardWidth(480);

    // Empty data stands for "no printer". With it, chosenSettings forces auto print off and
    // showChoices hides the test button.
    m_printer->addItem(QStringLiteral("Pilih saat mencetak (dialog sistem)"), QString());
    for (const PrinterInfo& printer : m_printers)
        m_printer->addItem(printer.name, printer.name);
    selectData(m_printer, stored.printerUrl);
    m_paper->addItem(QStringLiteral("58 mm"), 58);
    m_paper->addItem(QStringLiteral("80 mm (disarankan)"), 80);
    m_paper->addItem(QStringLiteral("Nota faktur 14 × 21,5 cm"), kInvoiceSheet);
    selectData(m_paper, stored.paperWidth);
    m_orientation->addItem(QStringLiteral("Portrait - 14 × 21,5 cm"), false);
    m_orientation->addItem(QStringLiteral("Landscape - 21,5 × 14 cm"), true);
    selectData(m_orientation, stored.invoiceLandscape);
    // Only 1 to 3 copies are offered; a stored count outside that range falls back to the first
    // item, one copy.
    for (int copies = 1; copies <= 3; ++copies)
        m_copies->addItem(QString::number(copies) + QStringLiteral(" salinan"), copies);
    selectData(m_copies, stored.printCopies);
    m_autoPrint->setObjectName(QStringLiteral("autoPrintSwitch"));
    m_autoPrint->setChecked(stored.autoPrint);
    m_test->setObjectName(QStringLiteral("testPrintButton"));
    theme::setRole(m_test, "tonal");

    auto* body = new QWidget;
    body->setFixedWidth(width);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2 * theme::kGrid);
    layout->addWidget(captionedField(QStringLiteral("Printer struk"), m_printer));
    layout->addWidget(captionedField(QStringLiteral("Lebar kertas"), m_paper));
    m_orientationField = captionedField(QStringLiteral("Orientasi faktur"), m_orientation);
    layout->addWidget(m_orientationField);
    layout->addWidget(captionedField(QStringLiteral("Jumlah salinan"), m_copies));
    layout->addWidget(
        captionedField(QString(), m_autoPrint, QStringLiteral("Memerlukan printer langsung yang dipilih")));
    layout->addWidget(m_test, 0, Qt::AlignLeft);
    setBody(body);

    const DialogButtons buttons =
        addMainButtons(QStringLiteral("printerDialogCancel"), QStringLiteral("printerDialogSave"));
    m_cancel = buttons.cancel;
    m_save = buttons.main;
    // Save closes with accept; the cancel button's behaviour comes from addMainButtons.
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_test, &QPushButton::clicked, this, &PrinterSettingsDialog::testRequested);
    // Only the printer and paper choices change what is visible, so only these two call
    // showChoices.
    for (QComboBox* box : {m_printer, m_paper})
        connect(box, &QComboBox::currentIndexChanged, this, &PrinterSettingsDialog::showChoices);
    // Save is the default button, so Enter in the dialog saves.
    m_cancel->setDefault(false);
    m_save->setDefault(true);

    setTabOrder(m_printer, m_paper);
    setTabOrder(m_paper, m_orientation);
    setTabOrder(m_orientation, m_copies);
    setTabOrder(m_copies, m_autoPrint);
    setTabOrder(m_autoPrint, m_test);
    setTabOrder(m_test, m_cancel);
    setTabOrder(m_cancel, m_save);
    m_printer->setFocus();

    // Must run after m_cancel and m_save are set, because retranslate writes their texts.
    // showChoices then hides the orientation field and the test button as the stored values
    // require.
    retranslate();
    showChoices();
}

// Builds the result from item data. For example, a ticked auto-print box with the system-dialog
// entry (empty url) yields autoPrint false and an empty printer name.
PrinterSettings PrinterSettingsDialog::chosenSettings() const
{
    const QString url = m_printer->currentData().toString();
    return PrinterSettings{url,
                           printerNameOf(url),
                           m_paper->currentData().toInt(),
                           m_orientation->currentData().toBool(),
                           m_autoPrint->isChecked() && !url.isEmpty(),
                           m_copies->currentData().toInt()};
}

// Takes the saved form and overrides auto print and copies, so a test prints one receipt
// regardless of what is on screen.
PrinterSettings PrinterSettingsDialog::testSettings() const
{
    PrinterSettings settings = chosenSettings();
    settings.autoPrint = false;
    settings.printCopies = 1;
    return settings;
}

// retranslate chooses between the label and the busy icon from m_testRunning. Calling it here
// keeps the button in step, and a later language change keeps the busy look.
void PrinterSettingsDialog::setTestRunning(bool running)
{
    m_testRunning = running;
    m_test->setEnabled(!running);
    retranslate();
}

void PrinterSettingsDialog::changeEvent(QEvent* event)
{
    // The base handler still runs after the texts are refreshed.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    BackdropDialog::changeEvent(event);
}

QString PrinterSettingsDialog::printerNameOf(const QString& url) const
{
    // Returns an empty name when the url is empty or no longer among the listed printers.
    for (const PrinterInfo& printer : m_printers) {
        if (printer.name == url)
            return printer.name;
    }
    return {};
}

void PrinterSettingsDialog::showChoices()
{
    // For example, paper 140 shows the orientation field, while 58 or 80 hide it; the stored
    // orientation is still saved either way.
    m_orientationField->setVisible(m_paper->currentData().toInt() == kInvoiceSheet);
    m_test->setVisible(!m_printer->currentData().toString().isEmpty());
}

void PrinterSettingsDialog::retranslate()
{
    setWindowTitle(tx(QStringLiteral("Pengaturan Printer"), QStringLiteral("Printer Settings")));
    // The title label is looked up by object name; when no such child exists only the window title
    // changes.
    if (auto* title = findChild<QLabel*>(QStringLiteral("dialogTitle")))
        title->setText(windowTitle());
    m_autoPrint->setText(
        tx(QStringLiteral("Cetak otomatis setelah pembayaran"), QStringLiteral("Print automatically after payment")));
    if (m_testRunning) {
        m_test->setText(QString());
        m_test->setIcon(busyIcon());
    } else {
        m_test->setText(tx(QStringLiteral("Tes Cetak"), QStringLiteral("Test Print")));
        m_test->setIcon(QIcon());
    }
    m_cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    m_save->setText(tx(QStringLiteral("Simpan"), QStringLiteral("Save")));
}

QCoro::Task<> printerDialog(Workspace& workspace, ShellActions& actions, QPointer<QWidget> page)
{
    QList<PrinterInfo> printers;
    Printing* printing = workspace.plugins().printing;
    // Without a printing plugin the list stays empty and test prints are never started.
    if (printing) {
        try {
            auto listing = printing->listPrinters();
            printers = co_await std::move(listing);
        } catch (...) {
            // Without the list the dialog still opens, with the system print dialog only.
        }
    }
    // The page may have closed while printers were listed; then no dialog opens.
    if (!page)
        co_return;
    const PrinterSettings previous = workspace.data().printerSetup;
    QPointer<PrinterSettingsDialog> dialog = new PrinterSettingsDialog(page->window(), printers, previous);
    ShellActions* shell = &actions;
    Clock* clock = &workspace.clock();
    // The dialog is the context object, so the connection ends with it; the captured pointers are
    // passed on to each test run.
    QObject::connect(dialog, &PrinterSettingsDialog::testRequested, dialog, [dialog, printing, clock, shell, page] {
        if (printing)
            runAction(QStringLiteral("print a test receipt"), runTestPrint(dialog, printing, clock, shell, page));
    });
    dialog->open();
    // Waits for finished, whose int is the dialog's result code.
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(finished);
    // The choices are read before deleteLater, while every combo box is certainly alive.
    const PrinterSettings chosen = dialog->chosenSettings();
    dialog->deleteLater();
    // A cancelled dialog, or a page closed meanwhile, leaves both the database and workspace data
    // unchanged.
    if (result != QDialog::Accepted || !page)
        co_return;

    // Workspace is guarded by a QPointer because it may be destroyed while the save is awaited.
    const QPointer<Workspace> self(&workspace);
    std::optional<QString> failure;
    try {
        SettingsStore settings(workspace.database());
        auto saving = settings.savePrinterSettings(chosen);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self || !page)
        co_return;
    if (failure) {
        actions.notify(QStringLiteral("Pengaturan printer belum tersimpan: ") + friendlySyncError(*failure));
        co_return;
    }
    // Workspace data changes only after the store succeeded, so a failed save keeps the previous
    // set-up in memory too.
    workspace.update([&chosen](WorkspaceData& data) { data.printerSetup = chosen; });
    actions.notify(QStringLiteral("Pengaturan printer disimpan"));
}

}  // namespace tessaly

#include "moc_printer_dialog.cpp"
