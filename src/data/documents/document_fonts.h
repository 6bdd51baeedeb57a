#pragma once

#include <QFont>
#include <QString>

namespace tessaly {

// Roboto Regular and Bold, built into the program, for the printed documents (a PDF embeds the faces it uses).
class DocumentFonts {
public:
    // Fails with the font's resource path when a face is missing or unreadable.
    static DocumentFonts load();

    // The face at a size in points, for a page of kPdfResolution.
    QFont font(double points, bool bold = false) const;

private:
    DocumentFonts(QString regularFamily, QString boldFamily);

    QString m_regularFamily;
    QString m_boldFamily;
};

}  // namespace tessaly
