/*
 * Formats the texts of master-data list rows: placeholder cells, tile contact lines, address
 * tooltips, and per-column tooltips matched to the page's column labels by their text.
 */
#include "pages/master_data/master_row_text.h"

#include "ui/lists/master_columns.h"

namespace tessaly {

QString cellText(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("—") : value;
}

QString contactLine(const QStringList& values)
{
    QStringList shown;
    for (const QString& value : values)
        if (!value.isEmpty())
            shown.append(value);
    return shown.join(QStringLiteral(" · "));
}

QString addressToolTip(const QString& address)
{
    return address.isEmpty() ? QStringLiteral("Alamat belum diisi") : address;
}

QStringList cellToolTips(const QString& page, const QList<std::pair<QString, QString>>& byColumn)
{
    const QList<MasterColumn> columns = masterColumns(page);
    // One empty slot per column, so a label that is not among the page's columns is ignored and a
    // label given twice keeps its last tooltip.
    QStringList toolTips(columns.size());
    for (qsizetype column = 0; column < columns.size(); ++column)
        for (const auto& [label, toolTip] : byColumn)
            if (columns.at(column).label == label)
                toolTips[column] = toolTip;
    return toolTips;
}

}  // namespace tessaly
