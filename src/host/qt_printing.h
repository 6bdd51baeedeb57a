#pragma once

#include "platform/printing.h"

#include <QPointer>
#include <QWidget>

namespace tessaly {

// Printing on QtPrintSupport, with QtPdf rendering the document's pages.
class QtPrinting final : public Printing {
public:
    // The print dialog is modal to the parent window when one is given.
    explicit QtPrinting(QWidget* parent = nullptr);

    QCoro::Task<QList<PrinterInfo>> listPrinters() override;
    // False for an unknown printer, an unreadable document, fewer than one copy or a refused job.
    QCoro::Task<bool> printPdf(QByteArray pdf, QString printerName, int copies, QString jobName) override;
    // False also when the user cancels the dialog.
    QCoro::Task<bool> printWithDialog(QByteArray pdf, QString jobName) override;

private:
    QPointer<QWidget> m_parent;
};

}  // namespace tessaly
