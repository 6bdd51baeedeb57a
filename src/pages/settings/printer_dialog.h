#pragma once

#include "data/database/printer_settings.h"
#include "platform/printing.h"
#include "ui/backdrop_dialog.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// "Pengaturan Printer": the receipt printer (or the system print dialog), the paper, the invoice orientation
// (only for the invoice sheet), the copies and automatic printing, and a test print with the choices on screen.
// Nothing is stored by the dialog itself. Object name "printerDialog".
class PrinterSettingsDialog final : public BackdropDialog {
    Q_OBJECT

public:
    // A stored printer that is not among `printers` shows as the system print dialog.
    PrinterSettingsDialog(QWidget* window, QList<PrinterInfo> printers, const PrinterSettings& stored);

    // The choices on screen as they are saved: auto print only with a printer chosen.
    PrinterSettings chosenSettings() const;
    // The choices on screen as the test print uses them: auto print off, one copy.
    PrinterSettings testSettings() const;
    // While a test print runs its button shows a spinner and is disabled.
    void setTestRunning(bool running);

Q_SIGNALS:
    void testRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QList<PrinterInfo> m_printers;
    QComboBox* m_printer;
    QComboBox* m_paper;
    QWidget* m_orientationField;
    QComboBox* m_orientation;
    QComboBox* m_copies;
    QCheckBox* m_autoPrint;
    QPushButton* m_test;
    QPushButton* m_cancel;
    QPushButton* m_save;
    bool m_testRunning = false;

    QString printerNameOf(const QString& url) const;
    void showChoices();
    void retranslate();
};

// The printer card's dialog: lists the printers (none when the listing fails), then saves the choices with
// "Simpan" and makes them the workspace's printer set-up. A failed save keeps the previous set-up and says why.
QCoro::Task<> printerDialog(Workspace& workspace, ShellActions& actions, QPointer<QWidget> page);

}  // namespace tessaly
