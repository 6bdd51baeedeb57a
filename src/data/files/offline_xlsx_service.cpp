/*
 * Reads the first sheet of an XLSX package into read rows. readRows finds the workbook part and
 * takes the relationship id of its first sheet element. It resolves that id to a part name through
 * the workbook relationships. It then streams the shared-strings part into a SharedStrings store
 * and streams the sheet part through SheetRows, which looks shared-string indexes up in that
 * store. Each part is read under a size bound, and counts of rows, cells, strings and characters
 * are checked while the XML is parsed, so an oversized file fails partway; malformed XML in any
 * part ends in throwIfBroken's message.
 */
#include "data/files/offline_xlsx_service.h"

#include "core/app_error.h"
#include "data/files/import_limits.h"
#include "data/files/read_rows.h"
#include "data/files/zip_archive.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <utility>

namespace tessaly {

namespace {

// Fixed part names of the package layout; the sheet part itself is found through the
// relationships.
const QString kWorkbookPart = QStringLiteral("xl/workbook.xml");
const QString kRelationshipsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
const QString kSharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
const QString kRelationshipNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Passed to every package read as the message for a part that inflates past its bound.
const QString kTooLarge = QStringLiteral("File Excel terlalu besar untuk diimpor");

// One sheet row as its cells gave it: (column, value) in column order, each column once.
using RawRow = QList<std::pair<int, QString>>;

// A part that is no well-formed XML, said in words the user can act on; the reader's own text goes to the log.
void throwIfBroken(const QXmlStreamReader& reader)
{
    if (!reader.hasError())
        return;
    const QString readerText = reader.errorString();
    qWarning().noquote() << "Excel XML refused:" << readerText;
    // Compares against the reader's message as translated in the QXmlStream context, so the match
    // still holds when Qt translations are loaded. Any other wording falls through to the later
    // checks.
    const auto readerSays = [&readerText](const char* text) {
        return readerText == QCoreApplication::translate("QXmlStream", text);
    };
    if (readerSays("Encountered incorrectly encoded content."))
        throw FormatError(
            QStringLiteral("File Excel berisi teks dengan encoding yang rusak. Simpan ulang file dari "
                           "Excel sebagai .xlsx, lalu impor kembali."));
    if (readerSays("Entity expands to more characters than the entity expansion limit."))
        throw FormatError(
            QStringLiteral("File Excel memuat entitas XML yang mengembang melebihi batas aman, jadi "
                           "ditolak. Simpan ulang file dari Excel, lalu impor kembali."));
    // Checked by error code after the two message matches.
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        throw FormatError(
            QStringLiteral("File Excel terpotong: isinya berhenti sebelum selesai. Simpan ulang file "
                           "dari Excel, lalu impor kembali."));
    throw FormatError(
        QStringLiteral("File Excel rusak: isinya bukan XML yang dapat dibaca. Simpan ulang file dari "
                       "Excel, lalu impor kembali."));
}

// The text and CDATA inside the element the reader stands on, at any depth, leaving the reader on its end. Nested
// elements are counted, not followed by recursion, however deep a file nests them. No cell of a workbook holds more
// than Excel's 32,767 characters: a longer text is refused as it grows.
QString innerText(QXmlStreamReader& reader)
{
    QString text;
    // Starts at 1 for the element already entered. The loop ends when depth returns to 0 at the
    // matching end tag, or when the reader stops.
    qint64 depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                text += reader.text();
                // Checked after each piece is appended, so the text may grow past 32,767
                // characters by one chunk before it is refused.
                if (text.size() > kMaxCellCharacters)
                    throw FormatError(QStringLiteral("Sel Excel berisi lebih dari 32.767 karakter; file ditolak"));
                break;
            default:
                break;
        }
    }
    return text;
}

// The texts of the shared-strings part held as one UTF-8 text and where each ends, so that a part of many short items
// costs a few bytes per item; both are counted as they grow.
class SharedStrings {
public:
    void append(const QString& text)
    {
        if (m_ends.size() >= kMaxSharedStrings)
            throw FormatError(QStringLiteral("File Excel berisi lebih dari 5.000.000 teks bersama; file ditolak"));
        const QByteArray utf8 = text.toUtf8();
        // Keeping the byte total at or under 64 MB also keeps every end offset within quint32.
        if (m_text.size() + utf8.size() > kMaxSharedStringsTextBytes)
            throw FormatError(QStringLiteral("Teks bersama file Excel melebihi batas 64 MB; file ditolak"));
        m_text += utf8;
        m_ends.append(quint32(m_text.size()));
    }

    qsizetype size() const { return m_ends.size(); }

    // index must lie in 0 to size() - 1, and rowCells checks this before calling. Each call
    // decodes a new QString from the stored bytes.
    QString at(qsizetype index) const
    {
        const qsizetype start = index == 0 ? 0 : m_ends[index - 1];
        return QString::fromUtf8(m_text.sliced(start, m_ends[index] - start));
    }

private:
    // All texts are stored back to back, and m_ends[i] is the byte offset just past text i. Texts
    // "ab" and "c" give m_text "abc" and ends 2 and 3.
    QByteArray m_text;
    QList<quint32> m_ends;
};

// found is set by the first sheet element even when it has no relationship id, so readRows can
// tell a missing sheet apart from a broken reference.
struct SheetReference {
    bool found = false;
    std::optional<QString> relationshipId;
};

// Only the first element named sheet is used. Later ones are passed over, but the whole part is
// still read so that throwIfBroken sees errors anywhere in it. The element is matched by qualified
// name, while the id attribute is matched by namespace URI.
SheetReference firstSheet(const QByteArray& workbook)
{
    QXmlStreamReader reader(workbook);
    SheetReference sheet;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || sheet.found ||
            reader.qualifiedName() != QLatin1String("sheet"))
            continue;
        sheet.found = true;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            if (attribute.namespaceUri() == kRelationshipNamespace && attribute.name() == QLatin1String("id")) {
                sheet.relationshipId = attribute.value().toString();
                break;
            }
        }
    }
    throwIfBroken(reader);
    return sheet;
}

// Returns the Target of the first Relationship whose Id equals relationshipId. It returns nothing
// when no Id matches or when the matching element has no Target.
std::optional<QString> relationshipTarget(const QByteArray& relationships, const QString& relationshipId)
{
    QXmlStreamReader reader(relationships);
    std::optional<QString> target;
    bool found = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || found ||
            reader.qualifiedName() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(QStringLiteral("Id")) || attributes.value(QStringLiteral("Id")) != relationshipId)
            continue;
        found = true;
        if (attributes.hasAttribute(QStringLiteral("Target")))
            target = attributes.value(QStringLiteral("Target")).toString();
    }
    throwIfBroken(reader);
    return target;
}

// Targets are relative to xl/ unless the path already starts there. "/xl/worksheets/sheet1.xml"
// and "worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml". "../x.xml" becomes
// "xl/../x.xml", which normalizePath reduces to "x.xml".
QString sheetPartName(QString target)
{
    if (target.startsWith(QLatin1Char('/'))) {
        target.remove(0, 1);
    }
    if (!target.startsWith(QLatin1String("xl/"))) {
        if (target.startsWith(QLatin1String("./")))
            target.remove(0, 2);
        target.prepend(QLatin1String("xl/"));
    }
    return OfflineXlsxService::normalizePath(target);
}

// Each si element yields one string: the concatenation of every t inside it at any depth,
// rich-text runs included. An si with no t still appends an empty text, so later indexes stay
// aligned.
SharedStrings sharedStrings(QIODevice& part)
{
    SharedStrings strings;
    QXmlStreamReader reader(&part);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.qualifiedName() != QLatin1String("si"))
            continue;
        QString text;
        qint64 depth = 1;
        while (depth > 0 && !reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (reader.qualifiedName() == QLatin1String("t"))
                    text += innerText(reader);
                else
                    ++depth;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        strings.append(text);
    }
    throwIfBroken(reader);
    return strings;
}

// Walks the sheet's rows, turning the first into the header and every later non-blank one into a read row.
class SheetRows {
public:
    explicit SheetRows(const SharedStrings& shared) : m_shared(shared) {}

    // Reads from a device, so the part is parsed as it inflates. The header counts toward the
    // two-row minimum, and rows without cells are not counted. A sheet with a header and only
    // blank-valued rows passes this check and yields no rows.
    void read(QIODevice& sheet)
    {
        QXmlStreamReader reader(&sheet);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == QLatin1String("row"))
                take(rowCells(reader));
        }
        throwIfBroken(reader);
        if (m_rawRowCount < 2)
            throw FormatError(QStringLiteral("Excel harus berisi header dan minimal satu baris data"));
    }

    // Moves the rows out, so a second call returns an empty list.
    QList<Row> rows() { return std::move(m_rows); }

private:
    const SharedStrings& m_shared;
    // m_rowElements counts every row element, while m_rawRowCount counts only rows that kept at
    // least one cell.
    qsizetype m_rowElements = 0;
    qint64 m_cellElements = 0;
    qsizetype m_rawRowCount = 0;
    qsizetype m_headerWidth = 0;
    std::optional<ReadRowLayout> m_layout;
    std::optional<ImportCellBudget> m_budget;
    QList<Row> m_rows;

    // Reads the children of one row element and leaves the reader on its end tag. The per-row and
    // per-sheet cell counts go up before the cell is examined, so cells without a usable reference
    // still count.
    RawRow rowCells(QXmlStreamReader& reader)
    {
        if (++m_rowElements > kMaxSheetRows)
            throw FormatError(QStringLiteral("Sheet Excel melebihi batas 1.048.576 baris"));
        RawRow cells;
        qsizetype rowCells = 0;
        while (reader.readNextStartElement()) {
            if (reader.qualifiedName() != QLatin1String("c")) {
                reader.skipCurrentElement();
                continue;
            }
            if (++rowCells > kMaxSheetColumns)
                throw FormatError(QStringLiteral("Baris Excel berisi lebih dari 16.384 sel; file ditolak"));
            if (++m_cellElements > kMaxSheetCells)
                throw FormatError(QStringLiteral("Sheet Excel berisi lebih dari 10.000.000 sel; file ditolak"));
            const QXmlStreamAttributes attributes = reader.attributes();
            const int column = OfflineXlsxService::columnIndex(attributes.value(QStringLiteral("r")));
            // columnIndex caps large references at 16,384, so any column past XFD is caught here,
            // however long its letters.
            if (column >= kMaxSheetColumns)
                throw FormatError(QStringLiteral("Sel Excel di luar kolom XFD tidak dapat dibaca"));
            const bool sharedString = attributes.value(QStringLiteral("t")) == QLatin1String("s");
            // The cell's children are read even for a cell that will be dropped, which keeps the
            // reader in step.
            QString value = cellValue(reader);
            // A cell whose r attribute has no leading letters is dropped; its column is not
            // inferred from its position in the row.
            if (column < 0)
                continue;
            if (sharedString) {
                bool whole = false;
                const qint64 position = value.toLongLong(&whole);
                // A shared-string value that is not a whole number, or is out of range, becomes
                // empty text instead of failing.
                value = whole && position >= 0 && position < m_shared.size() ? m_shared.at(position) : QString();
            }
            cells.append({column, std::move(value)});
        }
        return cells;
    }

    // The inner text of the cell's first v child, else of its first is child, else the empty text.
    static QString cellValue(QXmlStreamReader& reader)
    {
        std::optional<QString> value;
        std::optional<QString> inlineString;
        while (reader.readNextStartElement()) {
            if (!value && reader.qualifiedName() == QLatin1String("v"))
                value = innerText(reader);
            else if (!inlineString && reader.qualifiedName() == QLatin1String("is"))
                inlineString = innerText(reader);
            else
                reader.skipCurrentElement();
        }
        return value.value_or(inlineString.value_or(QString()));
    }

    // Cells in column order, a later cell of a column replacing an earlier one.
    static void orderCells(RawRow& cells)
    {
        const auto byColumn = [](const auto& a, const auto& b) { return a.first < b.first; };
        // The is_sorted test uses <=, so only strictly increasing columns skip the merge and any
        // repeated column takes the merging path. stable_sort keeps document order, so for columns
        // 0, 2, 2 the second 2 wins.
        if (std::is_sorted(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first <= b.first; }))
            return;
        std::stable_sort(cells.begin(), cells.end(), byColumn);
        RawRow kept;
        for (auto& cell : cells) {
            if (!kept.isEmpty() && kept.last().first == cell.first)
                kept.last().second = std::move(cell.second);
            else
                kept.append(std::move(cell));
        }
        cells = std::move(kept);
    }

    // Places each value at its column, drops columns at or past width and leaves gaps empty. For
    // width 3 and cells (0,"a"), (2,"c"), (5,"x") it gives "a", "", "c".
    static QStringList fieldsOf(const RawRow& cells, qsizetype width)
    {
        QStringList fields(width);
        for (const auto& [column, value] : cells) {
            if (column < width)
                fields[column] = value;
        }
        return fields;
    }

    void take(RawRow cells)
    {
        if (cells.isEmpty())
            return;
        orderCells(cells);
        ++m_rawRowCount;
        if (!m_layout) {
            // The header width is the last column plus one, so a header with only C1 filled has
            // width 3, with two empty names before it.
            m_headerWidth = cells.last().first + 1;
            m_layout.emplace(fieldsOf(cells, m_headerWidth), true);
            m_budget.emplace(m_layout->columnCount());
            return;
        }
        // Blankness is judged on all of the row's cells, including those past the header width
        // that fieldsOf will drop.
        const bool blank =
            std::all_of(cells.cbegin(), cells.cend(), [](const auto& cell) { return cell.second.trimmed().isEmpty(); });
        if (blank)
            return;
        m_budget->addRow();
        m_rows.append(m_layout->rowOf(fieldsOf(cells, m_headerWidth)));
    }
};

}  // namespace

QList<Row> OfflineXlsxService::readRows(const QByteArray& bytes) const
{
    // Each failing step throws its own message, so the user learns which part is missing or
    // broken.
    const ZipReader package(bytes);
    if (!package.contains(kWorkbookPart))
        throw FormatError(QStringLiteral("Workbook Excel tidak valid"));
    const SheetReference sheet = firstSheet(package.read(kWorkbookPart, kMaxWorkbookIndexPartBytes, kTooLarge));
    if (!sheet.found)
        throw FormatError(QStringLiteral("Sheet Excel tidak ditemukan"));
    if (!sheet.relationshipId || !package.contains(kRelationshipsPart))
        throw FormatError(QStringLiteral("Referensi sheet Excel tidak valid"));
    const std::optional<QString> target = relationshipTarget(
        package.read(kRelationshipsPart, kMaxWorkbookIndexPartBytes, kTooLarge), *sheet.relationshipId);
    if (!target)
        throw FormatError(QStringLiteral("File sheet Excel tidak ditemukan"));
    const QString sheetPart = sheetPartName(*target);
    if (!package.contains(sheetPart))
        throw FormatError(QStringLiteral("Isi sheet Excel tidak ditemukan"));

    // The two data parts are read as they inflate, never held whole.
    SharedStrings shared;
    // The shared-strings part is optional. Without it, shared stays empty and every shared-string
    // cell reads as empty text.
    if (package.contains(kSharedStringsPart))
        package.stream(kSharedStringsPart, kMaxSharedStringsBytes, kTooLarge,
                       [&shared](QIODevice& part) { shared = sharedStrings(part); });
    // SheetRows holds a reference to shared, which lives until readRows returns.
    SheetRows rows(shared);
    package.stream(sheetPart, kMaxSheetBytes, kTooLarge, [&rows](QIODevice& part) { rows.read(part); });
    return rows.rows();
}

// Reads the leading letters of a reference such as "AB12", in either case, and stops at the first
// other character. For AB, number is 1, then 1 * 26 + 2 = 28, giving index 27. The running value
// is capped at 16,385 so that long letter runs cannot overflow, and a reference with no letters
// gives -1.
int OfflineXlsxService::columnIndex(QStringView reference)
{
    qint64 number = 0;
    qsizetype letters = 0;
    for (const QChar character : reference) {
        const char16_t code = character.unicode();
        int digit = 0;
        if (code >= u'A' && code <= u'Z')
            digit = code - u'A' + 1;
        else if (code >= u'a' && code <= u'z')
            digit = code - u'a' + 1;
        else
            break;
        ++letters;
        number = qMin<qint64>(number * 26 + digit, kMaxSheetColumns + 1);
    }
    if (letters == 0)
        return -1;
    return int(number - 1);
}

// Drops empty and "." segments and lets ".." remove the last kept segment; a ".." with nothing
// before it is ignored. "a//./b/../c" gives "a/c".
QString OfflineXlsxService::normalizePath(const QString& path)
{
    QStringList kept;
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

}  // namespace tessaly
