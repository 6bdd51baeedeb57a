// Printing receipts and finished PDFs through the platform's printing plug-in.

#include "core/app_error.h"
#include "data/documents/receipt_service.h"
#include "platform/printing.h"

#include <algorithm>
#include <optional>

namespace tessaly {

namespace {

// kPrintDialog is reported as the printer's name whenever a job went through the print dialog.
const QString kPrintDialog = QStringLiteral("Dialog cetak");
const QString kUnknownFailure = QStringLiteral("Pencetakan gagal");
const QString kRefused = QStringLiteral("Pencetakan dibatalkan atau ditolak printer");

// The job name is "Struk " followed by the full sale id.
QString receiptJobName(const ReceiptData& data)
{
    return QStringLiteral("Struk ") + data.id;
}

// The first listed printer whose identifier is the url.
std::optional<PrinterInfo> printerWithUrl(const QList<PrinterInfo>& printers, const QString& url)
{
    // The printer's name is compared exactly to the configured URL, and the first match in list
    // order wins.
    const auto found = std::find_if(printers.begin(), printers.end(),
                                    [&url](const PrinterInfo& printer) { return printer.name == url; });
    return found == printers.end() ? std::nullopt : std::optional<PrinterInfo>(*found);
}

// A fixed one-item sale for test prints. Its subtotal, total and paid amount all equal the single
// 10000 price, so no discount, tax or change rows appear. The id carries the epoch milliseconds,
// so each test print gets a new id.
ReceiptData samplePrinterReceipt(Timestamp now)
{
    CompanyProfile company;
    company.name = QStringLiteral("PERUSAHAAN CONTOH");
    company.address = QStringLiteral("Alamat contoh");
    company.phone = QStringLiteral("0812-0000-0000");
    company.receiptFooter = QStringLiteral("Terima kasih atas kunjungan Anda");
    Product product;
    product.id = QStringLiteral("TEST-001");
    product.name = QStringLiteral("Produk Test");
    product.price = 10000;
    product.stock = 0;
    product.category = QStringLiteral("Umum");
    product.unit = QStringLiteral("pcs");
    product.minStock = 5;
    ReceiptData sample;
    sample.id = QStringLiteral("TEST-") + QString::number(epochMillis(now));
    sample.time = now;
    sample.company = company;
    sample.branchName = QStringLiteral("Cabang Utama");
    sample.cashierName = QStringLiteral("Admin");
    sample.lines = {CartItem{product, 1}};
    sample.subtotal = 10000;
    sample.total = 10000;
    sample.paid = 10000;
    sample.paymentMethod = QStringLiteral("Tunai");
    sample.language = QStringLiteral("id");
    return sample;
}

}  // namespace

// Any exception from building or printing becomes a failed result. The failure is returned after
// the try block, because the language forbids co_await and co_return inside a catch handler.
QCoro::Task<PrintResult> ReceiptService::printReceipt(Printing& printing, ReceiptData data, PrinterSettings settings)
{
    QString failure;
    try {
        auto building = build(data, settings.paperWidth, settings.invoiceLandscape);
        QByteArray pdf = co_await std::move(building);
        // Receipts allow two printer listings before falling back to the dialog; finished PDFs in
        // printPdfBytes allow one.
        auto printed = print(printing, std::move(pdf), receiptJobName(data), settings, 2);
        co_return co_await std::move(printed);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = kUnknownFailure;
    }
    co_return PrintResult::failed(failure);
}

QCoro::Task<PrintResult> ReceiptService::printPdfBytes(Printing& printing, QByteArray pdf, QString jobName,
                                                       PrinterSettings settings)
{
    QString failure;
    try {
        auto printed = print(printing, std::move(pdf), std::move(jobName), settings, 1);
        co_return co_await std::move(printed);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = kUnknownFailure;
    }
    co_return PrintResult::failed(failure);
}

// A dialog that returns false, because it was cancelled or the printer refused the job, is
// reported as refused.
QCoro::Task<PrintResult> ReceiptService::printWithDialog(Printing& printing, QByteArray pdf, QString jobName)
{
    QString failure;
    try {
        auto shown = printing.printWithDialog(pdf, jobName);
        if (co_await std::move(shown))
            co_return PrintResult::printedOn(kPrintDialog);
        failure = kRefused;
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = kUnknownFailure;
    }
    co_return PrintResult::failed(failure);
}

// A test print takes the same path as a real receipt, with the given time stamped on the sample.
QCoro::Task<PrintResult> ReceiptService::testPrinter(Printing& printing, PrinterSettings settings, Timestamp now)
{
    auto printed = printReceipt(printing, samplePrinterReceipt(now), settings);
    co_return co_await std::move(printed);
}

// Copies are separate one-copy jobs, so that a printer that makes no copies itself still prints them all. A job
// the printer refuses, or a print dialog the user cancels, ends the printing as failed.
QCoro::Task<PrintResult> ReceiptService::print(Printing& printing, QByteArray pdf, QString jobName,
                                               PrinterSettings settings, int listings)
{
    // With no printer URL configured, the printer list is never fetched and the job goes straight
    // to the dialog.
    std::optional<PrinterInfo> printer;
    if (!settings.printerUrl.isEmpty()) {
        // The list is fetched up to listings times, and fetching stops at the first match.
        for (int listing = 0; listing < listings && !printer; ++listing) {
            auto listed = printing.listPrinters();
            printer = printerWithUrl(co_await std::move(listed), settings.printerUrl);
        }
    }
    // A configured printer that no listing contains also falls back to the dialog.
    if (!printer) {
        auto shown = printing.printWithDialog(pdf, jobName);
        co_return co_await std::move(shown) ? PrintResult::printedOn(kPrintDialog) : PrintResult::failed(kRefused);
    }
    // A copy count of 0 or less still prints one copy.
    const int copies = std::max(1, settings.printCopies);
    for (int copy = 0; copy < copies; ++copy) {
        // The first refused copy ends the loop; copies sent before it are not withdrawn.
        auto sent = printing.printPdf(pdf, printer->name, 1, jobName);
        if (!co_await std::move(sent))
            co_return PrintResult::failed(kRefused);
    }
    co_return PrintResult::printedOn(printer->name);
}

}  // namespace tessaly
