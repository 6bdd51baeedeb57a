/*
 * Defines each list page's table columns and lays them out across a row. masterColumns gives the
 * labels and width weights for each page, and none for other pages. masterColumnsArea trims the
 * row's leading and trailing space, and masterColumnCells splits that area by weight into padded
 * cells. showsMasterColumns decides from the list and window widths whether a page uses the
 * columns at all.
 */
#include "ui/lists/master_columns.h"

#include "ui/lists/list_pages.h"

namespace tessaly {

namespace {

constexpr int kCellPadding = 3;
constexpr int kLeadingSpace = 48;
constexpr int kTrailingSpace = 8;
constexpr int kMinimumListWidth = 900;
constexpr int kMinimumWindowWidth = 1250;

MasterColumn column(const char* label, int weight)
{
    return {QString::fromUtf8(label), weight};
}

MasterColumn clickableColumn(const char* label, int weight)
{
    return {QString::fromUtf8(label), weight, true};
}

}  // namespace

QList<MasterColumn> masterColumns(const QString& page)
{
    if (page == listPage::kCustomers)
        return {clickableColumn("Foto", 1), column("Nama", 3),  clickableColumn("ID", 2),
                column("Telepon", 2),       column("Email", 3), column("Alamat", 3),
                column("Utang", 2),         column("Poin", 1),  column("Aksi", 1)};
    if (page == listPage::kSuppliers)
        return {clickableColumn("Foto", 1), column("Nama", 3),   clickableColumn("ID", 2), column("Telepon", 2),
                column("Email", 3),         column("Alamat", 3), column("Utang", 2),       column("Aksi", 1)};
    if (page == listPage::kUsers)
        return {clickableColumn("Foto", 1), column("Nama", 3),   column("ID", 3),
                column("Peran", 2),         column("Status", 2), column("Aksi", 1)};
    if (page == listPage::kBranches)
        return {clickableColumn("Foto", 1), column("Nama", 3),   column("Kode", 2), column("Alamat", 3),
                column("Telepon", 2),       column("Status", 2), column("Aksi", 1)};
    return {};
}

QRect masterColumnsArea(const QRect& row)
{
    return row.adjusted(kLeadingSpace, 0, -kTrailingSpace, 0);
}

QList<QRect> masterColumnCells(const QList<MasterColumn>& columns, const QRect& area)
{
    int totalWeight = 0;
    for (const MasterColumn& each : columns)
        totalWeight += each.weight;
    QList<QRect> cells;
    // A page without columns, or with weights summing to zero, gets no cells, which also avoids
    // dividing by zero.
    if (totalWeight <= 0)
        return cells;
    int weightBefore = 0;
    for (const MasterColumn& each : columns) {
        // Both edges come from the running weight sum, so rounding does not add up and the last
        // cell ends at the area's right edge; with width 900 and weights 1, 3, 2 the edges fall at
        // 0, 150, 600 and 900, giving cells 144, 444 and 294 pixels wide after the 3-pixel padding
        // on each side.
        const int left = area.left() + area.width() * weightBefore / totalWeight;
        weightBefore += each.weight;
        const int right = area.left() + area.width() * weightBefore / totalWeight;
        cells.append(QRect(left + kCellPadding, area.top(), right - left - 2 * kCellPadding, area.height()));
    }
    return cells;
}

bool masterColumnAlignsRight(const QList<MasterColumn>& columns, qsizetype index)
{
    const QString& label = columns.at(index).label;
    // The last column and the "Utang" and "Poin" columns align right.
    return index == columns.size() - 1 || label == QLatin1String("Utang") || label == QLatin1String("Poin");
}

bool showsMasterColumns(const QString& page, int listWidth, int windowWidth)
{
    // All three conditions must hold: a 1000-pixel list in a 1200-pixel window still shows no
    // columns.
    return !masterColumns(page).isEmpty() && listWidth >= kMinimumListWidth && windowWidth >= kMinimumWindowWidth;
}

QString masterHeaderSummary(const QString& page)
{
    if (page == listPage::kCustomers || page == listPage::kSuppliers)
        return QStringLiteral("Nama, kontak, dan saldo");
    if (page == listPage::kUsers)
        return QStringLiteral("Nama, ID, dan peran");
    if (page == listPage::kBranches)
        return QStringLiteral("Nama, kode, dan alamat");
    // Any page not named above gets the generic summary.
    return QStringLiteral("Identitas dan rincian");
}

}  // namespace tessaly
