#pragma once

#include "domain/master_data.h"

#include <QLabel>
#include <QPixmap>

namespace tessaly {

// The product's picture cover-fitted in a square of the size with corners rounded at 8 pixels, or, when its image
// path is empty or names no file, the square on the highest surface colour with an inventory icon in its middle.
QPixmap productThumbnail(const Product& product, int size);
// Whether the product's image path names an existing file.
bool hasProductPicture(const Product& product);

// The thumbnail of a product as a widget: a click on a picture opens its preview ("Foto " + name). Object name
// "productImage".
class ProductImage final : public QLabel {
    Q_OBJECT

public:
    ProductImage(const Product& product, int size, QWidget* parent = nullptr);

    bool showsPicture() const { return m_hasPicture; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Product m_product;
    bool m_hasPicture;
};

}  // namespace tessaly
