#pragma once

#include "master_page_fixture.h"
#include "pages/master_data/product_page.h"

#include <QList>
#include <QString>

namespace tessaly::testing {

// A product of the loaded list: stock and minimum as given, in category "Umum".
Product listedProduct(const QString& id, double stock = 10, double minStock = 5,
                      const QString& category = QStringLiteral("Umum"));

// The products page of a signed-in user in the fixture's window, laid out offscreen.
struct ProductPageFixture : MasterPageFixture {
    ProductPage* page = nullptr;

    // Opens the workspace of a user of the role and puts the page into the window.
    void openPage(const QString& role);
    // Replaces the workspace's product list as a reload would.
    void setProducts(const QList<Product>& products);
    void setListMode(bool listMode);
    // Makes the product area that many pixels wide and lays the page out.
    void setAreaWidth(int width);
    void layOut();
};

}  // namespace tessaly::testing
