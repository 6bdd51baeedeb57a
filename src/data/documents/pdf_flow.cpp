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

void PdfFlow::setFooter(std::function<PdfBlockPtr(int page)> footer, double height)
{
    m_footer = std::move(footer);
    m_content.setBottom(m_content.bottom() - height + m_footerHeight);
    m_footerHeight = height;
}

void PdfFlow::add(const PdfBlockPtr& block)
{
    const double height = block->height(m_content.width());
    const double headerHeight = m_headerPending ? m_header->height(m_content.width()) : 0;
    if (m_y > m_content.top() && m_y + headerHeight + height > m_content.bottom())
        startPage();
    if (m_headerPending) {
        m_headerPending = false;
        place(m_header, headerHeight);
    }
    place(block, height);
}

void PdfFlow::setRepeatedHeader(PdfBlockPtr header)
{
    if (m_headerPending && header == nullptr) {
        PdfBlockPtr alone = std::move(m_header);
        m_headerPending = false;
        add(alone);
    }
    m_header = std::move(header);
    m_headerPending = m_header != nullptr;
}

QByteArray PdfFlow::finish()
{
    drawFooter();
    m_painter.end();
    m_buffer.close();
    return m_bytes;
}

void PdfFlow::drawFooter()
{
    if (m_footer && !m_measureOnly)
        place(m_footer(m_pages), m_footerHeight, m_content.bottom());
}

void PdfFlow::startPage()
{
    drawFooter();
    ++m_pages;
    if (!m_measureOnly)
        m_writer.newPage();
    m_y = m_content.top();
    if (m_header) {
        m_headerPending = false;
        place(m_header, m_header->height(m_content.width()));
    }
}

void PdfFlow::place(const PdfBlockPtr& block, double height)
{
    place(block, height, m_y);
    m_y += height;
}

void PdfFlow::place(const PdfBlockPtr& block, double height, double top)
{
    if (!m_measureOnly)
        block->paint(m_painter, QRectF(m_content.left(), top, m_content.width(), height));
}

}  // namespace tessaly
