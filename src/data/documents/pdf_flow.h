#pragma once

#include "data/documents/pdf_blocks.h"

#include <QBuffer>
#include <QByteArray>
#include <QMarginsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QSizeF>

#include <functional>

namespace tessaly {

// A PDF whose pages all have one size: blocks are placed one below the other within the margins, and a block that
// does not fit on the rest of a page starts the next page. Each block stays whole on one page.
class PdfFlow {
public:
    // The page in millimetres, as wide and high as given (wider than high is a landscape page).
    PdfFlow(QSizeF pageMillimetres, double marginMillimetres);
    // The same with its own margin on each side, in points.
    PdfFlow(QSizeF pageMillimetres, QMarginsF marginPoints);

    double contentWidth() const { return m_content.width(); }
    // The pages begun so far, from 1.
    int pageCount() const { return m_pages; }

    // Given before the first block: the footer of each page (given its number from 1), drawn in a strip of the
    // height at the bottom of the page's content area, which the blocks do not enter.
    void setFooter(std::function<PdfBlockPtr(int page)> footer, double height);
    // Given before the first block: the blocks are placed but not drawn, to find out how many pages they take.
    void measureOnly() { m_measureOnly = true; }

    void add(const PdfBlockPtr& block);

    // The block is drawn here, on one page with the next block added, and at the top of every page that follows
    // until it is cleared with null (which draws it when no block followed it).
    void setRepeatedHeader(PdfBlockPtr header);

    // Ends the document and returns its bytes.
    QByteArray finish();

private:
    void startPage();
    void place(const PdfBlockPtr& block, double height);
    void place(const PdfBlockPtr& block, double height, double top);
    void drawFooter();

    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfWriter m_writer;
    QPainter m_painter;
    QRectF m_content;
    double m_y = 0;
    PdfBlockPtr m_header;
    bool m_headerPending = false;
    std::function<PdfBlockPtr(int page)> m_footer;
    double m_footerHeight = 0;
    int m_pages = 1;
    bool m_measureOnly = false;
};

}  // namespace tessaly
