#pragma once

#include "ui/lists/list_sort.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace tessaly {

// A list cell's text: "—" for an empty value.
QString cellText(const QString& value);

// The contact line of a tile: the values that are not empty, joined by " · "; empty when all are.
QString contactLine(const QStringList& values);

// The list entry of a customer or a supplier: its id, name, phone, e-mail and address are searched.
template <typename Party>
ListEntry partyListEntry(const Party& party)
{
    return listEntry(party.id, party.name, {party.id, party.name, party.phone, party.email, party.address});
}

// The tooltip of an address cell: the full address, or "Alamat belum diisi" when there is none.
QString addressToolTip(const QString& address);

// The tooltips of a row's cells under the page's columns (ui/lists/master_columns.h), given by column label;
// the other cells have none.
QStringList cellToolTips(const QString& page, const QList<std::pair<QString, QString>>& byColumn);

}  // namespace tessaly
