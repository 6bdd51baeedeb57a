#pragma once

#include "domain/master_data.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace tessaly {

class SuggestionField;

// A product picked from a list by typing: the field offers the entries whose id or name hold what is typed, each
// read as the id, " · " and the name. With an entry for all products first ("Semua produk"), it is a filter; the
// field starts on that entry. The search texts are made once, when the selector is made.
class ProductSelector final : public QWidget {
    Q_OBJECT

public:
    ProductSelector(const QString& objectName, const QString& caption, QList<Product> products, bool offersAll,
                    QWidget* parent = nullptr);

    SuggestionField* field() const { return m_field; }

Q_SIGNALS:
    // The chosen product's id; empty for all products.
    void productChosen(const QString& productId);

private:
    QList<Product> m_products;
    bool m_offersAll;
    SuggestionField* m_field;

    // The product at an entry's position, or null for the entry of all products.
    const Product* productAt(qsizetype position) const;
    QString entryText(qsizetype position) const;
};

}  // namespace tessaly
