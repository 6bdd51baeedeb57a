/*
 * Prints a PDF held in memory. The constructor loads it from a buffer, preparePrinter sets the
 * paper from the first page, and print renders each selected page as a white-backed image scaled
 * into the printer's page. save writes the original bytes unchanged. Paper setup and printing
 * first check that the document loaded and has at least one page.
 */
#include "host/pdf_print_job.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

namespace tessaly {

namespace {

// Enough for receipts and reports; a 1200 dpi page image of A4 would take half a gigabyte.
constexpr int maximumRenderDpi = 300;

}  // namespace

PdfPrintJob::PdfPrintJob(const QByteArray& pdf)
{
    // The buffer is a member and stays open so the document can keep reading from it.
    m_buffer.setData(pdf);
    m_buffer.open(QIODevice::ReadOnly);
    m_document.load(&m_buffer);
}

bool PdfPrintJob::isReadable() const
{
    return m_document.status() == QPdfDocument::Status::Ready && m_document.pageCount() > 0;
}

int PdfPrintJob::pageCount() const
{
    return isReadable() ? m_document.pageCount() : 0;
}

void PdfPrintJob::preparePrinter(QPrinter& printer) const
{
    if (!isReadable())
        return;
    // The first page sets the orientation, and a landscape size is transposed so QPageSize gets
    // portrait dimensions; for example, 842×595 points becomes 595×842 in landscape.
    const QSizeF points = m_document.pagePointSize(0);
    const QPageLayout::Orientation orientation =
        points.width() > points.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QSizeF portrait = orientation == QPageLayout::Landscape ? points.transposed() : points;
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point), orientation, QMarginsF()));
    printer.setFullPage(true);
}

bool PdfPrintJob::print(QPrinter& printer)
{
    if (!isReadable())
        return false;
    // Printer pages count from 1 and 0 means no range. On a 5-page document, 3 to 99 prints pages
    // 3 to 5, and a toPage below fromPage is raised to fromPage.
    const int first = printer.fromPage() > 0 ? std::clamp(printer.fromPage(), 1, pageCount()) : 1;
    const int last = printer.toPage() > 0 ? std::clamp(printer.toPage(), first, pageCount()) : pageCount();
    // When the printer cannot make copies itself, the whole range is drawn copyCount times, and at
    // least once.
    const int passes = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool firstSheet = true;
    for (int pass = 0; pass < passes; ++pass) {
        for (int page = first - 1; page < last; ++page) {
            // Every sheet after the first needs newPage; a refused new page ends the painter and
            // the job fails.
            if (!firstSheet && !printer.newPage()) {
                painter.end();
                return false;
            }
            firstSheet = false;
            drawPage(painter, printer, page);
        }
    }
    return painter.end() && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

bool PdfPrintJob::save(const QString& path) const
{
    QSaveFile file(path);
    const QByteArray& bytes = m_buffer.data();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void PdfPrintJob::drawPage(QPainter& painter, QPrinter& printer, int page)
{
    // The painter's origin is the printable area's corner (the paper's when printing to the edges).
    QSizeF target = m_document.pagePointSize(page);
    target.scale(printer.pageRect(QPrinter::DevicePixel).size(), Qt::KeepAspectRatio);

    // Rendering is capped at 300 dpi. On a 1200 dpi printer the scale is 0.25, so a target 9600
    // pixels wide is rendered 2400 wide and then stretched back to full size.
    const double renderScale = std::min(1.0, double(maximumRenderDpi) / printer.resolution());
    // expandedTo keeps the image at least one pixel in each direction.
    const QSize imageSize = (target * renderScale).toSize().expandedTo(QSize(1, 1));
    // QtPdf leaves the page background transparent: put white under it.
    QImage image(imageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter onWhite(&image);
        onWhite.drawImage(0, 0, m_document.render(page, imageSize));
    }
    painter.drawImage(QRectF(QPointF(0, 0), target), image);
}

}  // namespace tessaly
