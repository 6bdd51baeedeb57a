#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace tessaly::testing {

// A PDF as poppler's tools read it back.
class PdfReading {
public:
    explicit PdfReading(const QByteArray& pdf);

    // The text of the pages (all when 0) line by line as laid out, every run of blanks and line breaks one blank.
    QString text(int firstPage = 0, int lastPage = 0) const;
    int pageCount() const;
    // The size of a page in points, as the reader reads it.
    QSizeF pageSize(int page) const;
    // Whether the page has the size in millimetres, as QPdfWriter writes it: in whole points.
    bool hasPageSize(QSizeF millimetres, int page = 1) const;
    // The fonts, each "<name> <embedded yes|no>", as pdffonts lists them.
    QStringList fonts() const;
    int imageCount() const;
    // The texts of the QR codes found on a page rendered at 300 dpi.
    QStringList qrCodes(int page = 1) const;

private:
    QString run(const QString& program, QStringList arguments) const;

    QByteArray m_pdf;
};

// Whether each text appears after the one before it; warns of the first that does not.
bool appearInOrder(const QString& text, const QStringList& parts);

}  // namespace tessaly::testing
