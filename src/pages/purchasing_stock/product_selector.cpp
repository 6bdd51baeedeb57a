/*
 * Offers a list of products through a suggestion field, with an optional entry for all products at
 * position 0, and reports the chosen product's id. The constructor gives the field two lambdas
 * that share productAt's mapping from positions to products: one makes the search texts and one
 * makes the shown text. The field's picked signal goes through the same mapping, so a pick becomes
 * productChosen with the product's id, or an empty id for the all-products entry.
 */
#include "pages/purchasing_stock/product_selector.h"

#include "core/app_locale.h"
#include "pages/purchasing_stock/suggestion_field.h"

#include <QVBoxLayout>

namespace tessaly {

namespace {

// One text serves as the all-products entry's search text, its shown text and the field's starting
// text, so typing or picking it always matches what is shown.
QString allProductsText()
{
    return tx(QStringLiteral("Semua produk"), QStringLiteral("All products"));
}

}  // namespace

ProductSelector::ProductSelector(const QString& objectName, const QString& caption, QList<Product> products,
                                 bool offersAll, QWidget* parent)
    : QWidget(parent), m_products(std::move(products)), m_offersAll(offersAll)
{
    setObjectName(objectName);
    // The count is one more than the products when the all-products entry exists. For example, 3
    // products with offersAll give positions 0 to 3, and position 0 searches only on the
    // all-products text. Every other position searches on the product's id and name.
    SearchSuggestions suggestions(m_products.size() + (m_offersAll ? 1 : 0), [this](qsizetype position) {
        const Product* product = productAt(position);
        return product ? QStringList{product->id, product->name} : QStringList{allProductsText()};
    });
    m_field =
        new SuggestionField(objectName + QStringLiteral("Field"), caption,
                            tx(QStringLiteral("Cari ID atau nama produk"), QStringLiteral("Search product ID or name")),
                            std::move(suggestions), [this](qsizetype position) { return entryText(position); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    if (m_offersAll)
        m_field->setText(allProductsText());
    // Any position without a product, including the all-products entry, emits an empty id.
    connect(m_field, &SuggestionField::picked, this, [this](qsizetype position) {
        const Product* product = productAt(position);
        Q_EMIT productChosen(product ? product->id : QString());
    });
}

const Product* ProductSelector::productAt(qsizetype position) const
{
    // With offersAll, position 0 gives index -1 and so null, and position 1 gives the first
    // product. Without it, positions are indexes. Out-of-range positions also give null and so
    // read as the all-products entry.
    const qsizetype index = position - (m_offersAll ? 1 : 0);
    return index >= 0 && index < m_products.size() ? &m_products.at(index) : nullptr;
}

QString ProductSelector::entryText(qsizetype position) const
{
    const Product* product = productAt(position);
    return product ? product->id + QStringLiteral(" · ") + product->name : allProductsText();
}

}  // namespace tessaly

#include "moc_product_selector.cpp"
