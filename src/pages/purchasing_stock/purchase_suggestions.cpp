/*
 * Builds the suggestion search and the barcode lookup used over in-memory supplier and product
 * lists. SearchSuggestions turns each item's fields into one search text at construction and later
 * only compares query terms against those texts; BarcodeIndex maps each long enough barcode to its
 * first position for direct lookup while the user types.
 */
#include "pages/purchasing_stock/purchase_suggestions.h"

#include "ui/lists/list_search.h"

namespace tessaly {

namespace {

// Typed codes shorter than this never match, and products with shorter barcodes are left out of
// the index, so a 3-character barcode is found only through the product suggestions.
constexpr qsizetype kShortestTypedBarcode = 4;

}  // namespace

SearchSuggestions::SearchSuggestions(qsizetype count, const std::function<QStringList(qsizetype)>& fieldsOf)
{
    m_searchTexts.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        m_searchTexts.append(searchTextOf(fieldsOf(i)));
}

QList<qsizetype> SearchSuggestions::firstMatches(const QString& query)
{
    const QStringList terms = searchTerms(query);
    QList<qsizetype> matches;
    if (terms.isEmpty()) {
        // A blank query returns positions 0 to kLimit − 1, or fewer when the list is shorter.
        for (qsizetype i = 0; i < std::min(m_searchTexts.size(), kLimit); ++i)
            matches.append(i);
        return matches;
    }
    // The loop stops at kLimit matches, so items beyond that are never compared.
    for (qsizetype i = 0; i < m_searchTexts.size() && matches.size() < kLimit; ++i) {
        if (containsAllTerms(m_searchTexts.at(i), terms))
            matches.append(i);
    }
    return matches;
}

SearchSuggestions supplierSuggestions(const QList<Supplier>& suppliers)
{
    return SearchSuggestions(suppliers.size(), [suppliers](qsizetype i) {
        const Supplier& supplier = suppliers.at(i);
        return QStringList{supplier.name, supplier.id, supplier.phone};
    });
}

SearchSuggestions productSuggestions(const QList<Product>& products)
{
    return SearchSuggestions(products.size(), [products](qsizetype i) {
        const Product& product = products.at(i);
        return QStringList{product.name, product.id, product.barcode};
    });
}

BarcodeIndex::BarcodeIndex(const QList<Product>& products)
{
    m_positions.reserve(products.size());
    for (qsizetype i = 0; i < products.size(); ++i) {
        const QString& barcode = products.at(i).barcode;
        // Only the first product with a barcode is kept; a later duplicate is skipped.
        if (barcode.size() >= kShortestTypedBarcode && !m_positions.contains(barcode))
            m_positions.insert(barcode, i);
    }
}

qsizetype BarcodeIndex::positionOf(const QString& text) const
{
    // Trimmed before the length check, so " 123 " counts as 3 characters and gives -1.
    const QString code = text.trimmed();
    if (code.size() < kShortestTypedBarcode)
        return -1;
    return m_positions.value(code, -1);
}

}  // namespace tessaly
