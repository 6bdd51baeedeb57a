/*
 * Tests the offline .xlsx reader end to end: zipped workbook bytes go in, and either a list of
 * data rows or an AppError comes out. The error's message is what the user will see. Most cases
 * build the archive with WorkbookParts, change one part, and then compare the rows or the message.
 * The data-driven slots pair each `_data` table with a slot of the same name that fetches its
 * columns. Separate cases check the static helpers columnIndex and normalizePath, the size and
 * count limits, and ZipReader's per-part caps.
 */
#include "data/files/offline_xlsx_service.h"

#include "core/app_error.h"
#include "data/files/import_limits.h"
#include "support/test_registry.h"
#include "workbook_builder.h"

#include <QIODevice>
#include <QTest>

#include <functional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Runs the action and returns the AppError message it throws, or "<no failure>" if it finishes.
// Any other exception type is not caught here and fails the test.
QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

QString readFailure(const WorkbookParts& parts)
{
    // Zips the parts as they stand, so any part left empty is missing from the archive.
    return failureOf([&parts] { OfflineXlsxService().readRows(parts.zip()); });
}

// Renders each cell as "column=text" in the order of row.columns(), so a comparison checks the
// column order as well as the values.
QStringList cellTexts(const Row& row)
{
    QStringList values;
    for (const QString& column : row.columns())
        values.append(column + QLatin1Char('=') + row.text(column));
    return values;
}

}  // namespace

class OfflineXlsxServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Column letters read as base-26 digits with A=1, minus one: "AA" is 1·26+1−1 = 26. Lower case
    // counts the same, so "ab" gives 1·26+2−1 = 27. The digits after the letters are ignored.
    void columnIndexReadsTheLeadingLetters_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("index");
        QTest::newRow("A1") << "A1" << 0;
        QTest::newRow("Z9") << "Z9" << 25;
        QTest::newRow("AA3") << "AA3" << 26;
        QTest::newRow("lower") << "ab12" << 27;
        // X=24, F=6, D=4 gives 24·676 + 6·26 + 4 − 1 = 16383, the last column of the grid.
        QTest::newRow("XFD") << "XFD1" << 16383;
        QTest::newRow("no letter") << "12" << -1;
        QTest::newRow("empty") << "" << -1;
        // Letters past XFD are not an error here; the index is held at kMaxSheetColumns, one past
        // the last valid index.
        QTest::newRow("past XFD") << "XFE1" << kMaxSheetColumns;
        // Two hundred letters would overflow any integer, yet the expected result is still the
        // same clamp.
        QTest::newRow("endless letters") << QString(200, QLatin1Char('Z')) << kMaxSheetColumns;
    }
    void columnIndexReadsTheLeadingLetters()
    {
        QFETCH(QString, reference);
        QFETCH(int, index);
        QCOMPARE(OfflineXlsxService::columnIndex(reference), index);
    }

    // Four spellings of the relationship target, absolute, relative, "./" and with "..", must all
    // lead to the default part xl/worksheets/sheet1.xml.
    void relationshipTargetsResolveToTheSheetPart_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("absolute") << "/xl/worksheets/sheet1.xml";
        QTest::newRow("relative") << "worksheets/sheet1.xml";
        QTest::newRow("dot") << "./worksheets/sheet1.xml";
        QTest::newRow("dot dot") << "xl/worksheets/../worksheets/sheet1.xml";
    }
    void relationshipTargetsResolveToTheSheetPart()
    {
        QFETCH(QString, target);
        WorkbookParts parts;
        parts.relationships = WorkbookParts::relationshipsTo(target);
        parts.sheet = WorkbookParts::sheetOf({{"id", "name"}, {"P1", "Kopi"}});
        const QList<Row> rows = OfflineXlsxService().readRows(parts.zip());
        QCOMPARE(rows.size(), 1);
        // The first row is the header, so a two-row sheet yields one data row keyed by the header
        // texts.
        QCOMPARE(cellTexts(rows.first()), (QStringList{"id=P1", "name=Kopi"}));
    }

    void normalizePathResolvesDotSegments()
    {
        // The empty segment and "." are dropped, and ".." removes "b", which leaves xl/a/c.xml.
        QCOMPARE(OfflineXlsxService::normalizePath("xl//a/./b/../c.xml"), QStringLiteral("xl/a/c.xml"));
        // A ".." with nothing left to remove is dropped rather than climbing above the archive
        // root.
        QCOMPARE(OfflineXlsxService::normalizePath("../../x.xml"), QStringLiteral("x.xml"));
    }

    // The sheet is found through the workbook's first sheet entry and its relationship, not by
    // expecting a part named sheet1.
    void theFirstSheetTabIsReadWhateverItsPart()
    {
        WorkbookParts parts;
        parts.relationships = WorkbookParts::relationshipsTo("worksheets/sheet3.xml");
        parts.sheetName = "xl/worksheets/sheet3.xml";
        parts.sheet = WorkbookParts::sheetOf({{"id"}, {"from sheet3"}});
        QCOMPARE(cellTexts(OfflineXlsxService().readRows(parts.zip()).first()), QStringList{"id=from sheet3"});
    }

    // One sheet covers how cells are placed by their r reference and how typed values are
    // resolved. The headers Id, Name and Price are expected back as lower-case column names.
    void cellsArePlacedByTheirColumnAndStringsResolved()
    {
        WorkbookParts parts;
        // Index 1 is split over two runs, and its texts are joined to "Name". Indices 2 and 4 are
        // never referenced.
        parts.sharedStrings = R"(<sst><si><t>Id</t></si><si><r><t>Na</t></r><r><t>me</t></r></si>)"
                              R"(<si><t>x</t></si><si><t>Kopi</t></si><si><t>e</t></si></sst>)";
        // In row 3, shared index 7 is out of range and "abc" is not an index, so both read as
        // empty. The second C3 cell replaces the first one's "Kopi" with "later", even without
        // t="inlineStr". Row 4 holds only blanks and is dropped, which is why just two rows come
        // back. The cell in row 2 with no reference appears in no column.
        parts.sheet = R"(<worksheet><sheetData>)"
                      R"(<row><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1"><v>Price</v></c></row>)"
                      R"(<row><c r="A2"><v>P1</v></c><c r="C2"><v>15000</v></c><c><v>no reference</v></c></row>)"
                      R"(<row><c r="A3" t="s"><v>7</v></c><c r="B3" t="s"><v>abc</v></c><c r="C3" t="s"><v>3</v></c>)"
                      R"(<c r="C3"><is><t>later</t></is></c></row>)"
                      R"(<row><c r="B4"><v>  </v></c></row>)"
                      R"(</sheetData></worksheet>)";
        const QList<Row> rows = OfflineXlsxService().readRows(parts.zip());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(cellTexts(rows[0]), (QStringList{"id=P1", "name=", "price=15000"}));
        QCOMPARE(cellTexts(rows[1]), (QStringList{"id=", "name=", "price=later"}));
    }

    // A sheet of only a header is refused. A header followed by an all-blank row is not an error;
    // it simply gives no rows.
    void aHeaderAloneIsRefusedButABlankRowPasses()
    {
        WorkbookParts parts;
        parts.sheet = WorkbookParts::sheetOf({{"id", "name"}});
        QCOMPARE(readFailure(parts), QStringLiteral("Excel harus berisi header dan minimal satu baris data"));
        parts.sheet = WorkbookParts::sheetOf({{"id", "name"}, {"", " "}});
        QVERIFY(OfflineXlsxService().readRows(parts.zip()).isEmpty());
    }

    // Each row breaks one link in the chain workbook → sheet entry → relationship id →
    // relationships part → sheet part. Each break has its own message.
    void brokenWorkbooksGiveTheirMessage_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("relationships");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("message");
        const QString rels = WorkbookParts::relationshipsTo("worksheets/sheet1.xml");
        const QString sheet1 = "xl/worksheets/sheet1.xml";
        // An empty workbook string means xl/workbook.xml is never written.
        QTest::newRow("no workbook") << "" << rels << sheet1 << "Workbook Excel tidak valid";
        // The sheet element sits in namespace urn:x, and is not found as a sheet at all.
        QTest::newRow("prefixed sheet")
            << R"(<x:workbook xmlns:x="urn:x" xmlns:r="urn:r"><x:sheets><x:sheet r:id="rId1"/></x:sheets></x:workbook>)"
            << rels << sheet1 << "Sheet Excel tidak ditemukan";
        // The attribute is a plain id rather than the relationship-namespaced r:id.
        QTest::newRow("no relationship id") << "<workbook><sheets><sheet id=\"rId1\"/></sheets></workbook>" << rels
                                            << sheet1 << "Referensi sheet Excel tidak valid";
        // An empty relationships part is not written, and this gives the same message as a missing
        // id.
        QTest::newRow("no relationships part")
            << WorkbookParts().workbook << "" << sheet1 << "Referensi sheet Excel tidak valid";
        // The workbook asks for rId1 while the relationships part only has rId9.
        QTest::newRow("unknown relationship")
            << WorkbookParts().workbook << "<Relationships><Relationship Id=\"rId9\" Target=\"a\"/></Relationships>"
            << sheet1 << "File sheet Excel tidak ditemukan";
        // The relationship resolves to sheet1.xml, but the sheet content is stored under
        // other.xml.
        QTest::newRow("missing sheet part") << WorkbookParts().workbook << rels << "xl/worksheets/other.xml"
                                            << "Isi sheet Excel tidak ditemukan";
    }
    void brokenWorkbooksGiveTheirMessage()
    {
        QFETCH(QString, workbook);
        QFETCH(QString, relationships);
        QFETCH(QString, sheetName);
        QFETCH(QString, message);
        WorkbookParts parts;
        parts.workbook = workbook;
        parts.relationships = relationships;
        parts.sheetName = sheetName;
        parts.sheet = WorkbookParts::sheetOf({{"id"}, {"P1"}});
        QCOMPARE(readFailure(parts), message);
    }

    // Failures in opening the archive must turn into the two user-facing messages below: "not a
    // zip" or "damaged zip".
    void filesTheLibrariesCannotReadAreRefusedInWordsTheUserCanActOn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString notZip = QStringLiteral(
            "File ini bukan workbook Excel (.xlsx): isinya bukan arsip zip. Simpan "
            "ulang sebagai .xlsx dari Excel, atau pilih file .csv.");
        const QString damaged = QStringLiteral(
            "File Excel rusak atau terpotong: arsip zip-nya tidak dapat dibaca. "
            "Simpan ulang file dari Excel, lalu impor kembali.");
        QTest::newRow("a CSV renamed .xlsx") << QByteArray("id,name\nP1,Kopi\n") << notZip;
        // An empty buffer opens as an archive without entries.
        QTest::newRow("no byte") << QByteArray() << QStringLiteral("Workbook Excel tidak valid");
        WorkbookParts parts;
        parts.sheet = WorkbookParts::sheetOf({{"id"}, {"P1"}});
        // Half the archive loses the central directory, which a zip keeps at its end, so the bytes
        // are not recognised as a zip at all.
        QTest::newRow("a workbook cut in half") << parts.zip().left(parts.zip().size() / 2) << notZip;
        QByteArray flipped = parts.zip();
        // XOR with a nonzero mask always changes the byte. WorkbookParts::zip writes the workbook
        // first, which is why offset 55 falls in that entry.
        flipped[55] = char(flipped[55] ^ 0x5a);  // inside the compressed bytes of the first entry, the workbook
        QTest::newRow("a damaged entry") << flipped << damaged;
    }

    void filesTheLibrariesCannotReadAreRefusedInWordsTheUserCanActOn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QCOMPARE(failureOf([&bytes] { OfflineXlsxService().readRows(bytes); }), message);
    }

    void malformedXmlIsRefusedInWordsTheUserCanActOn_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut") << QByteArray(R"(<worksheet><sheetData><row><c r="A1"><v>id</v></c></row>)")
                             << "File Excel terpotong: isinya berhenti sebelum selesai. Simpan ulang file dari Excel, "
                                "lalu impor kembali.";
        QTest::newRow("not XML") << QByteArray("<worksheet><row></worksheet>")
                                 << "File Excel rusak: isinya bukan XML yang dapat dibaca. Simpan ulang file dari "
                                    "Excel, lalu impor kembali.";
        QTest::newRow("bytes that are no UTF-8")
            << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><worksheet><sheetData><row><c r="A1"><v>)"
                          "\xff\xfe"
                          R"(</v></c></row></sheetData></worksheet>)")
            << "File Excel berisi teks dengan encoding yang rusak. Simpan ulang file dari Excel sebagai .xlsx, lalu "
               "impor kembali.";
    }

    // The archive is built by hand because the sheet must stay raw bytes. Passing it through a
    // QString and toUtf8 would re-encode the invalid bytes of the last row. No shared strings part
    // is written.
    void malformedXmlIsRefusedInWordsTheUserCanActOn()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, message);
        const WorkbookParts parts;
        const QByteArray zip = writeZip({{QStringLiteral("xl/workbook.xml"), parts.workbook.toUtf8()},
                                         {QStringLiteral("xl/_rels/workbook.xml.rels"), parts.relationships.toUtf8()},
                                         {parts.sheetName, sheet}},
                                        Timestamp{});
        QCOMPARE(failureOf([&zip] { OfflineXlsxService().readRows(zip); }), message);
    }

    // Text is collected through any depth of elements inside <t>; here the nesting is 100,000
    // levels.
    void aCellOfAHundredThousandNestedElementsReadsItsText()
    {
        WorkbookParts parts;
        const int depth = 100'000;
        QString nested;
        // Each level adds "<b>" and "</b>", 3 + 4 = 7 characters, plus room for "Kopi".
        nested.reserve(depth * 7 + 16);
        for (int level = 0; level < depth; ++level)
            nested += QLatin1String("<b>");
        nested += QLatin1String("Kopi");
        for (int level = 0; level < depth; ++level)
            nested += QLatin1String("</b>");
        parts.sheet = R"(<worksheet><sheetData><row><c r="A1"><v>id</v></c></row><row><c r="A2" t="inlineStr">)"
                      R"(<is><t>)" +
                      nested + R"(</t></is></c></row></sheetData></worksheet>)";
        // The repetitive markup compresses to under 4 KB, so no size cap is reached and only the
        // depth is being tested.
        QVERIFY(parts.zip().size() < 4096);
        const QList<Row> rows = OfflineXlsxService().readRows(parts.zip());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text("id"), QStringLiteral("Kopi"));
    }

    // The count of <si> items is limited on its own, even when every item is empty.
    void sharedStringsAreRefusedPastTheirCount()
    {
        QString strings;
        strings.reserve(kMaxSharedStrings * 5 + 64);
        strings += QLatin1String("<sst>");
        // The loop runs from 0 through kMaxSharedStrings inclusive, which writes one item past the
        // limit.
        for (qint64 item = 0; item <= kMaxSharedStrings; ++item)
            strings += QLatin1String("<si/>");
        strings += QLatin1String("</sst>");
        WorkbookParts parts;
        parts.sharedStrings = strings;
        parts.sheet = WorkbookParts::sheetOf({{"id"}, {"P1"}});
        // The archive stays small, so the refusal is about the count and not the part's size.
        QVERIFY(parts.zip().size() < 256 * 1024);
        QCOMPARE(readFailure(parts),
                 QStringLiteral("File Excel berisi lebih dari 5.000.000 teks bersama; file ditolak"));
    }

    // No text is held past its bound: one cell's past Excel's 32,767 characters, all shared strings' past 64 MB.
    void oversizedTextsAreRefused_data()
    {
        // The longest accepted text is exactly kMaxCellCharacters; one more character must be
        // refused.
        const QString longest(kMaxCellCharacters, QLatin1Char('x'));
        const QString tooLong = longest + QLatin1Char('x');
        const QString header = QStringLiteral(R"(<row><c r="A1"><v>id</v></c></row>)");
        QTest::addColumn<QString>("sharedStrings");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("message");
        const QString cellTooLong = QStringLiteral("Sel Excel berisi lebih dari 32.767 karakter; file ditolak");
        // The three rows carry the over-long text in an inline string, in a <v> value, and in a
        // shared string. All three give the same message.
        QTest::newRow("inline string") << QString() << WorkbookParts::sheetOf({{QStringLiteral("id")}, {tooLong}})
                                       << cellTooLong;
        QTest::newRow("value") << QString()
                               << QStringLiteral(
                                      "<worksheet><sheetData>%1<row><c r=\"A2\"><v>%2</v></c></row>"
                                      "</sheetData></worksheet>")
                                      .arg(header, tooLong)
                               << cellTooLong;
        QTest::newRow("shared string") << QStringLiteral("<sst><si><t>%1</t></si></sst>").arg(tooLong)
                                       << WorkbookParts::sheetOf({{QStringLiteral("id")}, {QStringLiteral("P1")}})
                                       << cellTooLong;
        // Integer division plus one makes pastTheCap · kMaxCellCharacters exceed
        // kMaxSharedStringsTextBytes. Each single text stays within its own limit, so only the
        // total is over.
        const qsizetype pastTheCap = kMaxSharedStringsTextBytes / kMaxCellCharacters + 1;
        QTest::newRow("all shared strings")
            << QStringLiteral("<sst>") + QStringLiteral("<si><t>%1</t></si>").arg(longest).repeated(pastTheCap) +
                   QStringLiteral("</sst>")
            << WorkbookParts::sheetOf({{QStringLiteral("id")}, {QStringLiteral("P1")}})
            << QStringLiteral("Teks bersama file Excel melebihi batas 64 MB; file ditolak");
    }

    void oversizedTextsAreRefused()
    {
        QFETCH(QString, sharedStrings);
        QFETCH(QString, sheet);
        QFETCH(QString, message);
        WorkbookParts parts;
        parts.sharedStrings = sharedStrings;
        parts.sheet = sheet;
        QCOMPARE(readFailure(parts), message);
    }

    // A row is limited by how many cells it holds, not by how many distinct columns it fills.
    void aRowOfMoreCellsThanTheGridHasIsRefused()
    {
        QString cells;
        // The loop runs from 0 through kMaxSheetColumns inclusive, which writes one cell past the
        // limit. Every cell repeats r="A1".
        for (int cell = 0; cell <= kMaxSheetColumns; ++cell)
            cells += QLatin1String(R"(<c r="A1"/>)");
        WorkbookParts parts;
        parts.sheet = R"(<worksheet><sheetData><row>)" + cells + R"(</row></sheetData></worksheet>)";
        QCOMPARE(readFailure(parts), QStringLiteral("Baris Excel berisi lebih dari 16.384 sel; file ditolak"));
    }

    // Entity a11 expands to a0's text 10^11 times. The read must stop with the entity message
    // instead of building that text.
    void entityExpansionStopsAtTheReadersLimit()
    {
        QString entities = R"(<!DOCTYPE worksheet [<!ENTITY a0 "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx">)";
        // Each level a1…a11 repeats the level below ten times.
        for (int level = 1; level < 12; ++level)
            entities += QStringLiteral(R"(<!ENTITY a%1 "&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;">)")
                            .arg(level)
                            .arg(level - 1);
        WorkbookParts parts;
        parts.sheet = entities + R"(]><worksheet><sheetData><row><c r="A1"><v>id</v></c></row>)"
                                 R"(<row><c r="A2"><v>&a11;</v></c></row></sheetData></worksheet>)";
        QCOMPARE(readFailure(parts),
                 QStringLiteral("File Excel memuat entitas XML yang mengembang melebihi batas aman, jadi ditolak. "
                                "Simpan ulang file dari Excel, lalu impor kembali."));
    }

    // XFE is index 16384, just past the last column, so the cell has no column to go to.
    void aCellBeyondXfdIsRefused()
    {
        WorkbookParts parts;
        parts.sheet = R"(<worksheet><sheetData><row><c r="A1"><v>id</v></c></row>)"
                      R"(<row><c r="XFE2"><v>x</v></c></row></sheetData></worksheet>)";
        QCOMPARE(readFailure(parts), QStringLiteral("Sel Excel di luar kolom XFD tidak dapat dibaca"));
    }

    // The header row plus kMaxSheetRows empty rows makes one row more than the grid allows, even
    // though all the added rows are empty.
    void aSheetPastTheLastRowIsRefused()
    {
        QString rows;
        rows.reserve(kMaxSheetRows * 7 + 64);
        rows += R"(<row><c r="A1"><v>id</v></c></row>)";
        for (int row = 1; row <= kMaxSheetRows; ++row)
            rows += QLatin1String("<row/>");
        WorkbookParts parts;
        parts.sheet = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
        QCOMPARE(readFailure(parts), QStringLiteral("Sheet Excel melebihi batas 1.048.576 baris"));
    }

    // read(name, cap, message) throws the given message once the inflated size passes cap.
    void aPartIsRefusedPastItsCap()
    {
        // Highly compressible, as a zip bomb is: a few kilobytes inflate to a megabyte.
        const QByteArray bomb = writeZip({{"part.xml", QByteArray(1024 * 1024, ' ')}}, Timestamp{});
        QVERIFY(bomb.size() < 16 * 1024);
        const ZipReader reader(bomb);
        QCOMPARE(failureOf([&reader] { reader.read("part.xml", 64 * 1024, "too large"); }),
                 QStringLiteral("too large"));
        // A part of exactly the cap is still accepted, so the limit is inclusive.
        QCOMPARE(reader.read("part.xml", 1024 * 1024, "too large").size(), 1024 * 1024);
    }

    // A part is read as it inflates: past its cap the reader gets no more, and the refusal is the size, not what
    // the cut-off text looked like to its reader.
    void aStreamedPartIsRefusedPastItsCapWhateverItsReaderMadeOfIt()
    {
        // Inflated, the part is about 1.2 MB (200·1024 times six bytes), far past the 64 KB cap
        // passed below.
        const QByteArray bomb =
            writeZip({{"part.xml", "<sheet>" + QByteArray("<row/>").repeated(200 * 1024) + "</sheet>"}}, Timestamp{});
        const ZipReader reader(bomb);
        qint64 seen = 0;
        // The parser takes everything it is given and then fails as if the text were cut off.
        const auto parse = [&seen](QIODevice& part) {
            seen = part.readAll().size();
            throw FormatError(QStringLiteral("terpotong"));
        };
        // The cap's own message wins over the parser's "terpotong", so the user is told about the
        // size.
        QCOMPARE(failureOf([&] { reader.stream("part.xml", 64 * 1024, "too large", parse); }),
                 QStringLiteral("too large"));
        // The stream must have stopped feeding the parser at the cap.
        QVERIFY(seen <= 64 * 1024);
    }

    void tooManyValuesAreRefused()
    {
        // Twenty header columns and rows of one cell: each row still holds twenty values.
        QStringList header;
        for (int column = 0; column < 20; ++column)
            header.append(QStringLiteral("c%1").arg(column));
        // sheetOf closes the sheet, so its closing tags are chopped off to append more rows.
        QString rows = WorkbookParts::sheetOf({header});
        rows.chop(QStringLiteral("</sheetData></worksheet>").size());
        // Every data row counts as twenty values, one per header column. So kMaxImportCells / 20 +
        // 1 rows gives more than kMaxImportCells values.
        const qint64 rowCount = kMaxImportCells / 20 + 1;
        for (qint64 row = 0; row < rowCount; ++row)
            rows += QLatin1String(R"(<row><c r="A1"><v>1</v></c></row>)");
        rows += "</sheetData></worksheet>";
        WorkbookParts parts;
        parts.sheet = rows;
        QCOMPARE(readFailure(parts), QStringLiteral("File impor terlalu besar: lebih dari 5.000.000 sel data"));
    }
};

TESSALY_TEST(OfflineXlsxServiceTest)

#include "offline_xlsx_service_test.moc"
