#pragma once

#include "domain/master_data.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessaly {

// The suggestions of a search field over an in-memory list: the first matches in list order for the rule of every
// list's search (matchesSearch). Each item's search text is made once, when the suggestions are made (the dialog's
// opening), so a keystroke only compares.
class SearchSuggestions {
public:
    static constexpr qsizetype kLimit = 50;

    // `fieldsOf` gives the searchable texts of the item at a position; it is called once per item.
    SearchSuggestions(qsizetype count, const std::function<QStringList(qsizetype)>& fieldsOf);

    // The positions of the first kLimit items that match the query, in list order (the first kLimit for a blank
    // query).
    QList<qsizetype> firstMatches(const QString& query);

private:
    QStringList m_searchTexts;
};

// The suppliers' suggestions: name, id and phone.
SearchSuggestions supplierSuggestions(const QList<Supplier>& suppliers);
// The products' suggestions: name, id and barcode.
SearchSuggestions productSuggestions(const QList<Product>& products);

// The products by barcode, for the scan field's match as the user types: the first product in list order with
// each barcode. Made once per opening of the dialog.
class BarcodeIndex {
public:
    explicit BarcodeIndex(const QList<Product>& products);

    // The position of the first product whose barcode equals the trimmed text when that has at least 4
    // characters; -1 otherwise. Shorter codes wait for Enter, so a scanner's code is never cut short.
    qsizetype positionOf(const QString& text) const;

private:
    QHash<QString, qsizetype> m_positions;
};

}  // namespace tessaly
