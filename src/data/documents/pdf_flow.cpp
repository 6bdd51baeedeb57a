/*
 * Places blocks down the pages of a PDF written into an in-memory byte array. add measures each
 * block at the content width and starts a page when the block would cross the flow bottom, and
 * place records it with its area in the current page's list. startPage draws a full page at once
 * when there is no footer, or opens another list so that finish can draw every page knowing the
 * page count.
 */
#include "data/documents/pdf_flow.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

namespace tessaly {

PdfFlow::PdfFlow(QSizeF pageMillimetres, double marginMillimetres)
    : PdfFlow(pageMillimetres,
              QMarginsF(marginMillimetres, marginMillimetres, marginMillimetres, marginMillimetres) * 72.0 / 25.4)
{
}

PdfFlow::PdfFlow(QSizeF pageMillimetres, QMarginsF marginPoints) : m_buffer(&m_bytes), m_writer(&m_buffer)
{
    // QPageSize takes the portrait size, so a wider-than-high page is given transposed and turned
    // landscape: 215 × 140 mm becomes a 140 × 215 mm size in landscape.
    const bool landscape = pageMillimetres.width() > pageMillimetres.height();
    const QSizeF portrait = landscape ? pageMillimetres.transposed() : pageMillimetres;
    m_writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    m_writer.setResolution(kPdfResolution);
    m_writer.setCreator(QStringLiteral("Tessaly POS"));
    m_buffer.open(QIODevice::WriteOnly);
    m_painter.begin(&m_writer);
    m_content = QRectF(pt(marginPoints.left()), pt(marginPoints.top()),
                       mm(pageMillimetres.width()) - pt(marginPoints.left() + marginPoints.right()),
                       mm(pageMillimetres.height()) - pt(marginPoints.top() + marginPoints.bottom()));
    m_y = m_content.top();
}

void PdfFlow::add(const PdfBlockPtr& block)
{
    const double height = block->height(m_content.width());
    const double headerHeight = m_headerPending ? m_header->height(m_content.width()) : 0;
    // A block is never moved off an empty page, so one taller than the page is drawn there rather
    // than starting pages without end. A pending header counts with the block so that the two stay
    // together.
    if (m_y > m_content.top() && m_y + headerHeight + height > flowBottom())
        startPage();
    if (m_headerPending) {
        m_headerPending = false;
        place(m_header, headerHeight);
    }
    place(block, height);
}

void PdfFlow::setRepeatedHeader(PdfBlockPtr header)
{
    // Clearing while the header still waits for a block draws it alone; the flag is dropped first
    // so that add places it only once.
    if (m_headerPending && header == nullptr) {
        PdfBlockPtr alone = std::move(m_header);
        m_headerPending = false;
        add(alone);
    }
    m_header = std::move(header);
    m_headerPending = m_header != nullptr;
}

void PdfFlow::setFooter(Footer footer)
{
    m_footer = std::move(footer);
    // Measured once from the footer of page 1 of 1, so every footer is taken to be this high.
    m_footerHeight = m_footer ? m_footer(1, 1)->height(m_content.width()) : 0;
}

QByteArray PdfFlow::finish()
{
    const int pageCount = m_drawnPages + int(m_pages.size());
    for (const QList<Placement>& page : std::as_const(m_pages))
        drawPage(page, pageCount);
    m_pages.clear();
    m_painter.end();
    m_buffer.close();
    return m_bytes;
}

void PdfFlow::drawPage(const QList<Placement>& page, int pageCount)
{
    // QPdfWriter opens its first page itself, so only later pages need newPage.
    if (m_drawnPages > 0)
        m_writer.newPage();
    ++m_drawnPages;
    for (const Placement& placement : page)
        placement.block->paint(m_painter, placement.area);
    if (m_footer) {
        m_footer(m_drawnPages, pageCount)
            ->paint(m_painter,
                    QRectF(m_content.left(), m_content.bottom() - m_footerHeight, m_content.width(), m_footerHeight));
    }
}

void PdfFlow::startPage()
{
    // Without a footer no page waits for the page count: a full page is drawn and its blocks let go at once, so a
    // long document holds one page of blocks.
    if (m_footer) {
        m_pages.append(QList<Placement>());
    } else {
        drawPage(m_pages.last(), 0);
        m_pages.last().clear();
    }
    m_y = m_content.top();
    // The header goes at the top of every new page, a pending one included, which add then does
    // not place again.
    if (m_header) {
        m_headerPending = false;
        place(m_header, m_header->height(m_content.width()));
    }
}

void PdfFlow::place(const PdfBlockPtr& block, double height)
{
    m_pages.last().append(Placement{block, QRectF(m_content.left(), m_y, m_content.width(), height)});
    m_y += height;
}

}  // namespace tessaly
