#include "host/qt_printing.h"

#include "core/async.h"
#include "host/pdf_print_job.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

// Rendering and spooling take a while for long documents: they run off the UI thread (QPainter on a QPrinter
// is safe there).
QCoro::Task<bool> printOffThread(PdfPrintJob& job, QPrinter& printer)
{
    auto printed = runOffThread([&job, &printer] { return job.print(printer); });
    co_return co_await std::move(printed);
}

}  // namespace

QtPrinting::QtPrinting(QWidget* parent) : m_parent(parent) {}

QCoro::Task<QList<PrinterInfo>> QtPrinting::listPrinters()
{
    QList<PrinterInfo> printers;
    const QList<QPrinterInfo> available = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo& info : available)
        printers.append({info.printerName(), info.isDefault()});
    co_return printers;
}

QCoro::Task<bool> QtPrinting::printPdf(QByteArray pdf, QString printerName, int copies, QString jobName)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (printerName.isEmpty() || info.isNull() || copies < 1)
        co_return false;
    PdfPrintJob job(pdf);
    if (!job.isReadable())
        co_return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setCopyCount(copies);
    job.preparePrinter(printer);
    co_return co_await printOffThread(job, printer);
}

QCoro::Task<bool> QtPrinting::printWithDialog(QByteArray pdf, QString jobName)
{
    PdfPrintJob job(pdf);
    if (!job.isReadable())
        co_return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    job.preparePrinter(printer);

    // On the heap: a parent window that closes takes its dialogs with it.
    auto* dialog = new QPrintDialog(&printer, m_parent);
    dialog->setMinMax(1, job.pageCount());
    dialog->open();
    auto finished = qCoro(dialog, &QPrintDialog::finished);
    const int result = co_await std::move(finished);
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return false;
    // Accepting, the dialog puts the paper of its page setup (Letter unless the user chose one) on the printer; a
    // receipt roll or an order sheet keeps the paper it was made for.
    job.preparePrinter(printer);
    // Drawn on a PDF, the pages would be pictures of themselves: the document is already what is asked for.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        co_return job.save(printer.outputFileName());
    co_return co_await printOffThread(job, printer);
}

}  // namespace tessaly
