#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace tessaly {

// One column of a master list in list mode: its label and its share of the row's width. A clickable column's cell
// reports a click to the page (CollectionView::partClicked) instead of being a click on the row; the "Foto" column
// only while its avatar shows a photo. A tile's avatar stands for the "Foto" column.
struct MasterColumn {
    QString label;
    int weight = 1;
    bool clickable = false;

    friend bool operator==(const MasterColumn&, const MasterColumn&) = default;
};

// The columns of the customers, suppliers, users and branches lists; none for any other page. The labels are
// Indonesian in both languages. Every avatar opens its photo; the parties' ids are copied by a click. The header and
// the rows are laid out by the same table, so labels and cells line up.
QList<MasterColumn> masterColumns(const QString& page);

// Where a list-mode row and the column header put their columns: after the 48 pixels that line them up with the
// rows' selection boxes, and 8 pixels short of the right edge.
QRect masterColumnsArea(const QRect& row);

// The cell of each column within the area: the column's share of the width by weight, less 3 pixels at either side.
QList<QRect> masterColumnCells(const QList<MasterColumn>& columns, const QRect& area);

// The last column ("Aksi") and the amounts ("Utang", "Poin") are right-aligned.
bool masterColumnAlignsRight(const QList<MasterColumn>& columns, qsizetype index);

// Columns are shown when the page has them, the list is at least 900 pixels wide and the window at least 1250.
bool showsMasterColumns(const QString& page, int listWidth, int windowWidth);

// What the header says instead of the column labels: "Nama, kontak, dan saldo" (customers, suppliers), "Nama, ID,
// dan peran" (users), "Nama, kode, dan alamat" (branches), else "Identitas dan rincian".
QString masterHeaderSummary(const QString& page);

}  // namespace tessaly
