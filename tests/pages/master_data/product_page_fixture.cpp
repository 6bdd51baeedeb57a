/*
 * Builds sample products and drives a products page inside the fixture's window. openPage signs
 * the user in, creates the page and shows the window, so it must come before the other calls,
 * which use `page`. Each setter changes the workspace data, the list mode or the width, then calls
 * layOut so that checks made right after see settled geometry.
 */
#include "product_page_fixture.h"

#include "ui/lists/list_pages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QTableView>

namespace tessaly::testing {

Product listedProduct(const QString& id, double stock, double minStock, const QString& category)
{
    Product product;
    product.id = id;
    product.name = QStringLiteral("Produk ") + id;
    product.price = 12500;
    product.cost = 9000;
    product.stock = stock;
    product.minStock = minStock;
    product.category = category;
    return product;
}

void ProductPageFixture::openPage(const QString& role)
{
    open(QStringLiteral("USR-T"), role);
    page = new ProductPage(*workspace, *shell, &window);
    window.show();
    layOut();
}

void ProductPageFixture::setProducts(const QList<Product>& products)
{
    workspace->update([&products](WorkspaceData& data) { data.productList = products; });
    layOut();
}

void ProductPageFixture::setListMode(bool listMode)
{
    workspace->setListView(listPage::kProducts, listMode);
    layOut();
}

void ProductPageFixture::setAreaWidth(int width)
{
    // The page keeps 24 pixels at either side of its content.
    window.resize(width + 48, 900);
    // The page gets the same size as the window, 48 pixels wider than the area. For example, an
    // area of 600 makes both 648 wide.
    page->resize(width + 48, 900);
    layOut();
}

void ProductPageFixture::layOut()
{
    // Several rounds are run so that layout requests posted while earlier ones are being handled
    // are delivered too.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

}  // namespace tessaly::testing
