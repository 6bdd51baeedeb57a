#include "data/files/master_csv.h"

#include "data/files/read_rows.h"

namespace tessaly {

namespace {

QList<QStringView> linesOf(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text[at];
        if (character != QLatin1Char('\n') && character != QLatin1Char('\r'))
            continue;
        lines.append(text.sliced(start, at - start));
        if (character == QLatin1Char('\r') && at + 1 < text.size() && text[at + 1] == QLatin1Char('\n'))
            ++at;
        start = at + 1;
    }
    lines.append(text.sliced(start));
    return lines;
}

}  // namespace

QStringList splitCsvLine(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar character = line[at];
        if (character == QLatin1Char('"')) {
            if (quoted && at + 1 < line.size() && line[at + 1] == QLatin1Char('"')) {
                field.append(character);
                ++at;
            } else {
                quoted = !quoted;
            }
        } else if (character == QLatin1Char(',') && !quoted) {
            fields.append(field);
            field.clear();
        } else {
            field.append(character);
        }
    }
    fields.append(field);
    return fields;
}

QList<Row> readMasterCsv(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QList<QStringView> lines = linesOf(text);
    QString header = lines.first().toString();
    if (const qsizetype mark = header.indexOf(QChar(0xFEFF)); mark >= 0)
        header.remove(mark, 1);
    const ReadRowLayout layout(splitCsvLine(header), false);
    ImportCellBudget budget(layout.columnCount());

    QList<Row> rows;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        if (lines[index].trimmed().isEmpty())
            continue;
        budget.addRow();
        rows.append(layout.rowOf(splitCsvLine(lines[index])));
    }
    return rows;
}

}  // namespace tessaly
