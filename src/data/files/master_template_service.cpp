/*
 * Builds the import template as an XLSX package whose XML parts are assembled as strings.
 * templateColumns picks the column list for the type, and dataSheet and hintSheet render the two
 * sheets from it. The fixed parts (workbook, relationships, styles, content types) tie the sheets
 * together through relationship ids and part names, and these must stay matched across functions.
 * build hands the seven parts to writeZip with the given timestamp, and every cell text passes
 * through xml before it is placed in its template.
 */
#include "data/files/master_template_service.h"

#include "core/app_error.h"
#include "data/files/zip_archive.h"

#include <QList>

namespace tessaly {

namespace {

// One template column: name is the header written to the data sheet and to the hint sheet's first
// column, and hint is the guidance text beside it; both are static strings read as UTF-8.
struct TemplateColumn {
    const char* name;
    const char* hint;  // UTF-8
};

// Returns a reference to a function-local static list, built on first use and alive for the rest
// of the program. The type must match exactly, case included, or ArgumentError is thrown.
const QList<TemplateColumn>& templateColumns(const QString& type)
{
    static const QList<TemplateColumn> products{
        {"id", "SKU unik; isi sebagai teks"},
        {"name", "Nama produk; wajib"},
        {"barcode", "Barcode; isi sebagai teks agar nol awal tidak hilang"},
        {"category", "Kategori produk"},
        {"cost", "Harga modal angka tanpa Rp/titik ribuan"},
        {"price", "Harga jual angka tanpa Rp/titik ribuan"},
        {"stock", "Stok awal angka; hanya untuk produk baru"},
        {"unit", "Satuan, misalnya pcs"},
        {"min_stock", "Batas stok minimum angka"},
    };
    static const QList<TemplateColumn> customers{
        {"id", "ID pelanggan unik; isi sebagai teks"},
        {"name", "Nama pelanggan; wajib"},
        {"phone", "Nomor telepon; isi sebagai teks agar nol awal tidak hilang"},
        {"email", "Alamat email pelanggan"},
        {"address", "Alamat pelanggan (opsional)"},
    };
    static const QList<TemplateColumn> suppliers{
        {"id", "ID pemasok unik; isi sebagai teks"},
        {"name", "Nama pemasok; wajib"},
        {"phone", "Nomor telepon; isi sebagai teks"},
        {"email", "Alamat email pemasok"},
        {"address", "Alamat pemasok"},
        {"tax_id", "NPWP atau nomor pajak; isi sebagai teks"},
    };
    static const QList<TemplateColumn> users{
        {"id", "ID pengguna unik; isi sebagai teks"},
        {"name", "Nama pengguna; wajib"},
        {"pin", "PIN 6\u201312 angka; jangan gunakan PIN umum"},
        {"role", "Kasir, Supervisor, Gudang, atau Akuntansi"},
        {"active", "true untuk aktif; false untuk nonaktif"},
    };
    if (type == QLatin1String("products"))
        return products;
    if (type == QLatin1String("customers"))
        return customers;
    if (type == QLatin1String("suppliers"))
        return suppliers;
    if (type == QLatin1String("users"))
        return users;
    throw ArgumentError(QStringLiteral("Jenis template tidak dikenal"));
}

// Every part starts with this UTF-8 declaration, which is why build encodes each part with toUtf8.
const QString kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)");
const QString kMainNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kPackageRelationships = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kDocumentRelationships =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Writes one inline-string cell, so the template needs no shared-strings part. style indexes the
// cellXfs list in styles(): 0 is plain, 1 is the filled bold header and 2 is text format.
QString cell(const QString& reference, const QString& text, int style = 0)
{
    return QStringLiteral(R"(<c r="%1" s="%2" t="inlineStr"><is><t>%3</t></is></c>)")
        .arg(reference, QString::number(style), MasterTemplateService::xml(text));
}

// Row 1 holds the headers in style 1, and row 2 holds one empty style-2 cell per column, so values
// typed there start as text. With five columns, last is "E", the dimension is A1:E2, the width
// rule covers columns 1 to 5 and the filter covers A1:E1.
QString dataSheet(const QList<TemplateColumn>& columns)
{
    const QString last = MasterTemplateService::columnLetters(int(columns.size()) - 1);
    QString header;
    QString empty;
    for (int index = 0; index < columns.size(); ++index) {
        const QString letters = MasterTemplateService::columnLetters(index);
        header += cell(letters + QLatin1Char('1'), QString::fromUtf8(columns[index].name), 1);
        empty += cell(letters + QLatin1Char('2'), QString(), 2);
    }
    // The pane with ySplit 1 and state frozen keeps the header row in view while scrolling. The
    // arg values fill %1 to %6 in order, so the dimension gets row 2 and the autoFilter gets row
    // 1.
    return kDeclaration +
           QStringLiteral(R"(<worksheet xmlns="%1"><dimension ref="A1:%2"/>)"
                          R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" )"
                          R"(activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)"
                          R"(<cols><col min="1" max="%3" width="24" customWidth="1"/></cols>)"
                          R"(<sheetData><row r="1">%4</row><row r="2">%5</row></sheetData>)"
                          R"(<autoFilter ref="A1:%6"/></worksheet>)")
               .arg(kMainNamespace, last + QLatin1Char('2'), QString::number(columns.size()), header, empty,
                    last + QLatin1Char('1'));
}

// The hint sheet has a header row of Kolom and Petunjuk, then one row per column starting at row
// 2. The column at index i therefore sits in row i + 2, with its name in A and its hint in B, in
// the default style.
QString hintSheet(const QList<TemplateColumn>& columns)
{
    QString rows = QStringLiteral(R"(<row r="1">)") + cell(QStringLiteral("A1"), QStringLiteral("Kolom"), 1) +
                   cell(QStringLiteral("B1"), QStringLiteral("Petunjuk"), 1) + QStringLiteral("</row>");
    for (int index = 0; index < columns.size(); ++index) {
        const QString number = QString::number(index + 2);
        rows += QStringLiteral(R"(<row r="%1">)").arg(number) +
                cell(QLatin1Char('A') + number, QString::fromUtf8(columns[index].name)) +
                cell(QLatin1Char('B') + number, QString::fromUtf8(columns[index].hint)) + QStringLiteral("</row>");
    }
    return kDeclaration + QStringLiteral(R"(<worksheet xmlns="%1"><cols>)"
                                         R"(<col min="1" max="1" width="22" customWidth="1"/>)"
                                         R"(<col min="2" max="2" width="64" customWidth="1"/>)"
                                         R"(</cols><sheetData>%2</sheetData></worksheet>)")
                              .arg(kMainNamespace, rows);
}

// The ids rId1 and rId2 must match those in workbookRelationships. Data is listed first, and
// firstSheet in the XLSX reader takes the first sheet element.
QString workbook()
{
    return kDeclaration + QStringLiteral(R"(<workbook xmlns="%1" xmlns:r="%2"><sheets>)"
                                         R"(<sheet name="Data" sheetId="1" r:id="rId1"/>)"
                                         R"(<sheet name="Petunjuk" sheetId="2" r:id="rId2"/>)"
                                         R"(</sheets></workbook>)")
                              .arg(kMainNamespace, kDocumentRelationships);
}

// Maps rId1 and rId2 to the two sheet parts that build writes and rId3 to the styles part. The
// targets are relative to the xl/ folder.
QString workbookRelationships()
{
    const QString worksheet = kDocumentRelationships + QStringLiteral("/worksheet");
    return kDeclaration +
           QStringLiteral(R"(<Relationships xmlns="%1">)"
                          R"(<Relationship Id="rId1" Type="%2" Target="worksheets/sheet1.xml"/>)"
                          R"(<Relationship Id="rId2" Type="%2" Target="worksheets/sheet2.xml"/>)"
                          R"(<Relationship Id="rId3" Type="%3" Target="styles.xml"/>)"
                          R"(</Relationships>)")
               .arg(kPackageRelationships, worksheet, kDocumentRelationships + QStringLiteral("/styles"));
}

// Cell styles index into cellXfs in this order: 0 is the default, 1 uses font 1 (bold, white) on
// fill 2 (solid), and 2 uses number format 49, the built-in text format "@". Fills 0 and 1 are the
// none and gray125 defaults that SpreadsheetML places before any custom fill.
QString styles()
{
    return kDeclaration +
           QStringLiteral(
               R"(<styleSheet xmlns="%1">)"
               R"(<fonts count="2"><font/><font><b/><color rgb="FFFFFFFF"/></font></fonts>)"
               R"(<fills count="3"><fill><patternFill patternType="none"/></fill>)"
               R"(<fill><patternFill patternType="gray125"/></fill>)"
               R"(<fill><patternFill patternType="solid"><fgColor rgb="FF174A78"/><bgColor indexed="64"/>)"
               R"(</patternFill></fill></fills>)"
               R"(<borders count="1"><border/></borders>)"
               R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
               R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
               R"(<xf numFmtId="0" fontId="1" fillId="2" borderId="0" xfId="0" applyFill="1" applyFont="1"/>)"
               R"(<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
               R"(</cellXfs></styleSheet>)")
               .arg(kMainNamespace);
}

// The package's root relationship, which points at xl/workbook.xml; a reader finds the workbook
// through it.
QString packageRelationships()
{
    return kDeclaration +
           QStringLiteral(R"(<Relationships xmlns="%1">)"
                          R"(<Relationship Id="rId1" Type="%2/officeDocument" Target="xl/workbook.xml"/>)"
                          R"(</Relationships>)")
               .arg(kPackageRelationships, kDocumentRelationships);
}

// Declares a content type for every part that build writes: rels and xml files by extension, plus
// overrides for the workbook, both sheets and the styles. A part added to build needs its own
// override here.
QString contentTypes()
{
    const QString worksheet =
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    return kDeclaration +
           QStringLiteral(
               R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
               R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
               R"(<Default Extension="xml" ContentType="application/xml"/>)"
               R"(<Override PartName="/xl/workbook.xml" )"
               R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
               R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%1"/>)"
               R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="%1"/>)"
               R"(<Override PartName="/xl/styles.xml" )"
               R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
               R"(</Types>)")
               .arg(worksheet);
}

}  // namespace

// templateColumns runs first, so an unknown type throws before any XML is built. The entry names
// here must match the targets in the relationship and content-type parts.
QByteArray MasterTemplateService::build(const QString& type, Timestamp modifiedAt)
{
    const QList<TemplateColumn>& columns = templateColumns(type);
    return writeZip({{QStringLiteral("xl/worksheets/sheet1.xml"), dataSheet(columns).toUtf8()},
                     {QStringLiteral("xl/worksheets/sheet2.xml"), hintSheet(columns).toUtf8()},
                     {QStringLiteral("xl/workbook.xml"), workbook().toUtf8()},
                     {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships().toUtf8()},
                     {QStringLiteral("xl/styles.xml"), styles().toUtf8()},
                     {QStringLiteral("_rels/.rels"), packageRelationships().toUtf8()},
                     {QStringLiteral("[Content_Types].xml"), contentTypes().toUtf8()}},
                    modifiedAt);
}

// The ampersand is replaced first. Done later, it would re-escape the & of the entities already
// inserted and turn < into &amp;lt;.
QString MasterTemplateService::xml(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// Counts in bijective base 26: n is the 1-based column number, and each step takes (n - 1) % 26 as
// the next letter from the right. For index 27, n = 28: 27 % 26 = 1 gives B, then n = 27 / 26 = 1
// gives A, so the result is AB.
QString MasterTemplateService::columnLetters(int index)
{
    QString letters;
    for (int n = index + 1; n >= 1; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

}  // namespace tessaly
