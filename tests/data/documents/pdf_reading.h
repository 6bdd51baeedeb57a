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

    // The text of the pages (all when 0), in reading order.
    QString text(int firstPage = 0, int lastPage = 0) const;
    int pageCount() const;
    // The size of the given page in points.
    QSizeF pageSize(int page = 1) const;
    // The fonts, each "<name> <embedded yes|no>", as pdffonts lists them.
    QStringList fonts() const;
    int imageCount() const;
    // The texts of the QR codes found on a page rendered at 300 dpi.
    QStringList qrCodes(int page = 1) const;

private:
    QString run(const QString& program, QStringList arguments) const;

    QByteArray m_pdf;
};

}  // namespace tessaly::testing
