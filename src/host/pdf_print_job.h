#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>

class QPainter;
class QPrinter;

namespace tessaly {

// One PDF document on its way to a printer: QtPdf renders each page as an image that is drawn on the printer's
// page, scaled to fit.
class PdfPrintJob {
public:
    explicit PdfPrintJob(const QByteArray& pdf);

    bool isReadable() const;
    int pageCount() const;

    // Paper of the size and orientation of the document's first page, printed to its edges.
    void preparePrinter(QPrinter& printer) const;

    // Prints the pages the printer's range selects (all when none), as many times as the printer's copy count
    // unless the printer makes the copies itself. False when the document is unreadable or the printer refuses.
    bool print(QPrinter& printer);
    // Writes the document itself, text and all, as a PDF file. False when it cannot be written.
    bool save(const QString& path) const;

private:
    void drawPage(QPainter& painter, QPrinter& printer, int page);

    QBuffer m_buffer;
    QPdfDocument m_document;
};

}  // namespace tessaly
