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
// does not fit on the rest of a page starts the next page. Each block stays whole on one page. With a footer the
// pages are drawn when the document is finished, so that the footer can name the page count; without one each page
// is drawn as soon as it is full.
class PdfFlow {
public:
    // The footer of a page (counted from 1) of a document of pageCount pages.
    using Footer = std::function<PdfBlockPtr(int page, int pageCount)>;

    // The page in millimetres, as wide and high as given (wider than high is a landscape page).
    PdfFlow(QSizeF pageMillimetres, double marginMillimetres);
    // The same with its own margin on each side, in points.
    PdfFlow(QSizeF pageMillimetres, QMarginsF marginPoints);

    double contentWidth() const { return m_content.width(); }

    void add(const PdfBlockPtr& block);

    // The block is drawn here, on one page with the next block added, and at the top of every page that follows
    // until it is cleared with null (which draws it when no block followed it).
    void setRepeatedHeader(PdfBlockPtr header);

    // Draws the footer at the bottom of every page's content area; the flowing blocks stay above it. Set before
    // the first block is added.
    void setFooter(Footer footer);

    // Ends the document and returns its bytes.
    QByteArray finish();

private:
    struct Placement {
        PdfBlockPtr block;
        QRectF area;
    };

    void startPage();
    // Draws the page after the ones drawn so far, with the footer when there is one.
    void drawPage(const QList<Placement>& page, int pageCount);
    void place(const PdfBlockPtr& block, double height);
    double flowBottom() const { return m_content.bottom() - m_footerHeight; }

    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfWriter m_writer;
    QPainter m_painter;
    QRectF m_content;
    double m_y = 0;
    PdfBlockPtr m_header;
    bool m_headerPending = false;
    Footer m_footer;
    double m_footerHeight = 0;
    // The blocks of each page not drawn yet; the last is the one being filled.
    QList<QList<Placement>> m_pages{{}};
    int m_drawnPages = 0;
};

}  // namespace tessaly
