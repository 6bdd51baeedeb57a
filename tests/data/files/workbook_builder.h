/*
 * Builds small .xlsx archives for the reader's tests. Each part is kept as editable text and
 * zipped with writeZip. The defaults form a valid one-sheet workbook, the relationship rId1
 * pointing at xl/worksheets/sheet1.xml, so a test only sets the parts it needs and clears or
 * changes one to break the chain.
 */
#pragma once

#include "data/files/zip_archive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly::testing {

// A workbook for the reader's tests: its parts as text, zipped in order. Parts left empty are not written.
struct WorkbookParts {
    // One sheet entry with r:id="rId1", which matches the default relationships.
    QString workbook =
        QStringLiteral(R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                       R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                       R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    QString relationships = relationshipsTo(QStringLiteral("worksheets/sheet1.xml"));
    QString sheetName = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sheet;
    QString sharedStrings;

    // Builds a relationships part whose only entry, rId1, points at the given target.
    static QString relationshipsTo(const QString& target)
    {
        return QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                              R"(<Relationship Id="rId1" Type="worksheet" Target="%1"/></Relationships>)")
            .arg(target);
    }

    // A sheet of rows whose cells are inline strings, each row's cells from column A on.
    static QString sheetOf(const QList<QStringList>& rows)
    {
        QString data;
        for (const QStringList& cells : rows) {
            data += QStringLiteral("<row>");
            // A single letter per column, so this covers columns A to Z only. Cell text is
            // inserted as is, without XML escaping.
            for (int column = 0; column < cells.size(); ++column)
                data += QStringLiteral(R"(<c r="%1%2" t="inlineStr"><is><t>%3</t></is></c>)")
                            .arg(QChar(u'A' + column))
                            .arg(1)
                            .arg(cells[column]);
            data += QStringLiteral("</row>");
        }
        return QStringLiteral(R"(<worksheet><sheetData>%1</sheetData></worksheet>)").arg(data);
    }

    // Parts are added in a fixed order with the workbook first, and a fixed Timestamp is used.
    // Empty strings are skipped, which is how a test removes a part.
    QByteArray zip() const
    {
        QList<ZipEntry> entries;
        const auto add = [&entries](const QString& name, const QString& text) {
            if (!text.isEmpty())
                entries.append({name, text.toUtf8()});
        };
        add(QStringLiteral("xl/workbook.xml"), workbook);
        add(QStringLiteral("xl/_rels/workbook.xml.rels"), relationships);
        add(QStringLiteral("xl/sharedStrings.xml"), sharedStrings);
        add(sheetName, sheet);
        return writeZip(entries, Timestamp{});
    }
};

}  // namespace tessaly::testing
