#pragma once

#include "core/json.h"
#include "core/timestamp.h"
#include "data/database/printer_settings.h"
#include "data/documents/pdf_blocks.h"
#include "data/documents/print_result.h"
#include "data/documents/receipt_data.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QDateTime;
class QImage;

namespace tessaly {

class DocumentFonts;
class PdfFlow;
class Printing;

// A sale's receipt on a 58 or 80 mm roll or its sales invoice as a PDF, the printing of receipts and of other
// documents, and the rupiah text of the whole program.
class ReceiptService {
public:
    ReceiptService() = delete;

    // "Rp" and the digits grouped by ".": -1500 → "-Rp1.500". Every amount shown or printed goes through it.
    static QString money(qint64 amount);

    // The name of a paper setting: "58 mm", or for the invoice sheet (140) "14 × 21,5 cm Portrait" or
    // "21,5 × 14 cm Landscape".
    static QString paperLabel(int paperWidth, bool landscape);

    // The PDF for the paper code: 58 the narrow roll, 140 the sales invoice (landscape only there), anything
    // else the 80 mm roll. Rolls are 200 mm pages that a long receipt continues over. A logo or QRIS image
    // path that names no file is skipped; a file that cannot be read or decoded fails the build. Built off the
    // UI thread.
    static QCoro::Task<QByteArray> build(ReceiptData data, int paperWidth, bool landscape);
    // The same, on the calling thread.
    static QByteArray buildNow(const ReceiptData& data, int paperWidth, bool landscape);

    // A label on the left taking the free width and a value on the right, both in one size and weight, aligned
    // at their tops. The rows of the receipts and of the stock documents.
    static PdfBlockPtr row(const DocumentFonts& fonts, const QString& label, const QString& value, bool bold = false,
                           double fontSize = 7);

    // The paper that travels with a stock transfer, always in Indonesian, on a 58 mm roll for paperWidth 58 and an
    // 80 mm roll otherwise (200 mm pages): the transfer's status, branches, product and quantities, a QR code of its
    // id and lines for three signatures. Built off the UI thread.
    static QCoro::Task<QByteArray> buildStockTransferDocument(QString printedBy, CompanyProfile company, int paperWidth,
                                                              Json transfer, Timestamp printedAt);
    static QByteArray buildStockTransferDocumentNow(const QString& printedBy, const CompanyProfile& company,
                                                    int paperWidth, const Json& transfer, Timestamp printedAt);
    // A transfer's member as the document prints it: its text (a number as the server sent it), trimmed, or the
    // fallback when that is empty.
    static QString stockTransferFieldText(const Json& transfer, const char* key, const QString& fallback);

    // The stock count sheet, always in Indonesian: an A4 table for paper 210, else a roll of that width (58, or 80
    // for any other value) with one block per product. In blind mode the system stock is left out. `progress`, when
    // given, is called on the building thread with the number of products laid out so far. Built off the UI thread.
    using SheetProgress = std::function<void(qsizetype done)>;
    static QCoro::Task<QByteArray> buildStockCountSheet(QString printedBy, bool blind, QString branchLabel,
                                                        CompanyProfile company, int paper, QList<Product> products,
                                                        Timestamp printedAt, SheetProgress progress = {});
    static QByteArray buildStockCountSheetNow(const QString& printedBy, bool blind, const QString& branchLabel,
                                              const CompanyProfile& company, int paper, const QList<Product>& products,
                                              Timestamp printedAt, const SheetProgress& progress = {});

    // Prints the receipt under the job "Struk " + id on the settings' printer, as many copies as set (at least
    // one) as separate jobs one after the other, or through the system print dialog when no printer is set or
    // the set one is not listed in two tries.
    static QCoro::Task<PrintResult> printReceipt(Printing& printing, ReceiptData data, PrinterSettings settings);
    // Prints a finished PDF as printReceipt does, under the caller's job name, looking for the printer once.
    static QCoro::Task<PrintResult> printPdfBytes(Printing& printing, QByteArray pdf, QString jobName,
                                                  PrinterSettings settings);
    // The instant in the computer's local time as "yyyy-MM-dd HH:mm:ss", as the stock documents print it.
    static QString printedTimeText(Timestamp instant);

    // Opens the system print dialog with the PDF; a cancelled dialog, a refused job or a failure is a failed result.
    static QCoro::Task<PrintResult> printWithDialog(Printing& printing, QByteArray pdf, QString jobName);
    // Prints a sample receipt of "PERUSAHAAN CONTOH" on the paper of the settings.
    static QCoro::Task<PrintResult> testPrinter(Printing& printing, PrinterSettings settings, Timestamp now);

private:
    static void addRoll(PdfFlow& flow, const ReceiptData& data, const DocumentFonts& fonts, bool narrow,
                        const QImage& logo, const QImage& qris);
    static void addLargeInvoicePage(PdfFlow& flow, const ReceiptData& data, const DocumentFonts& fonts,
                                    const QImage& logo, const QImage& qris);
    static QCoro::Task<PrintResult> print(Printing& printing, QByteArray pdf, QString jobName, PrinterSettings settings,
                                          int listings);

    // The sale's time as the local clock showed it.
    static QDateTime localTime(const ReceiptData& data);
    static QString label(const ReceiptData& data, const QString& indonesian, const QString& english);
    static bool english(const ReceiptData& data);
};

}  // namespace tessaly
