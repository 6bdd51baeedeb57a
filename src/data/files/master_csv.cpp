/*
 * Splits CSV text into lines and fields and turns them into read rows. readMasterCsv walks the
 * lines with forEachLine and takes the first line, with its byte-order mark removed, as the header
 * for a ReadRowLayout and an ImportCellBudget. It then counts each later non-blank line against
 * the budget, splits it with splitCsvLine and hands it to the layout. The line and field limits
 * are checked as each line or field is met, so a file that is too large fails before all of it is
 * split.
 */
#include "data/files/master_csv.h"

#include "core/app_error.h"
#include "data/files/import_limits.h"
#include "data/files/read_rows.h"

#include <optional>

namespace tessaly {

namespace {

// Hands each line of the text to take, in order, as a view into the text: lines end at LF, CR or CR LF, and the
// text after the last break is the last line. More than kMaxCsvLines lines are refused as they are met.
template <typename Take>
void forEachLine(QStringView text, Take&& take)
{
    // Every line handed on is counted, blank ones and the header included, so the limit bounds the
    // text and not just the data rows.
    qint64 lines = 0;
    const auto handOn = [&](QStringView line) {
        if (++lines > kMaxCsvLines)
            throw FormatError(QStringLiteral("File CSV melebihi batas 1.048.576 baris; file ditolak"));
        take(line);
    };
    qsizetype start = 0;
    // A CR LF pair is stepped over as one break. For "a\r\nb" the CR at index 1 ends "a", the LF
    // at index 2 is skipped and start becomes 3, giving "a" and "b" with no empty line between
    // them.
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text[at];
        if (character != QLatin1Char('\n') && character != QLatin1Char('\r'))
            continue;
        handOn(text.sliced(start, at - start));
        if (character == QLatin1Char('\r') && at + 1 < text.size() && text[at + 1] == QLatin1Char('\n'))
            ++at;
        start = at + 1;
    }
    // The tail is always handed on, so text that ends in a break yields a final empty line.
    handOn(text.sliced(start));
}

}  // namespace

QStringList splitCsvLine(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    // The size is checked before appending, so the 16,384th field is still kept and only the next
    // one fails.
    const auto endField = [&fields, &field] {
        if (fields.size() >= kMaxCsvFields)
            throw FormatError(QStringLiteral("Baris CSV berisi lebih dari 16.384 kolom; file ditolak"));
        fields.append(field);
        field.clear();
    };
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar character = line[at];
        if (character == QLatin1Char('"')) {
            // A doubled quote gives a literal quote only inside quotes. Outside them, "" switches
            // quoting on and off and adds nothing, so a""b gives ab.
            if (quoted && at + 1 < line.size() && line[at + 1] == QLatin1Char('"')) {
                field.append(character);
                ++at;
            } else {
                quoted = !quoted;
            }
        } else if (character == QLatin1Char(',') && !quoted) {
            endField();
        } else {
            field.append(character);
        }
    }
    // The last field is ended even when it is empty, so an empty line gives one empty field and
    // "a," gives two.
    endField();
    return fields;
}

QList<Row> readMasterCsv(const QString& text)
{
    // Empty text returns no rows at once, before any line is taken as a header.
    if (text.isEmpty())
        return {};
    std::optional<ReadRowLayout> layout;
    std::optional<ImportCellBudget> budget;
    QList<Row> rows;
    forEachLine(text, [&](QStringView line) {
        if (!layout) {
            QString header = line.toString();
            // Only the first U+FEFF in the header line is removed, wherever it stands in the line.
            if (const qsizetype mark = header.indexOf(QChar(0xFEFF)); mark >= 0)
                header.remove(mark, 1);
            layout.emplace(splitCsvLine(header), false);
            budget.emplace(layout->columnCount());
            return;
        }
        // Whitespace-only lines are skipped before the budget counts them.
        if (line.trimmed().isEmpty())
            return;
        budget->addRow();
        rows.append(layout->rowOf(splitCsvLine(line)));
    });
    return rows;
}

}  // namespace tessaly
