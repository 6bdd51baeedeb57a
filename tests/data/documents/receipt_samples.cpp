/*
 * Builds the receipt fixtures the document tests share: a cash sale with a chosen number of
 * single-unit lines, a fuller sale that adds a weighed line and the optional fields, and a plain
 * PNG for tests that need a picture file. fullReceipt starts from sampleReceipt(1) and overwrites
 * its money fields, so its figures are set by hand rather than summed from the lines.
 */
#include "receipt_samples.h"

#include <QColor>
#include <QImage>

namespace tessaly::testing {

ReceiptData sampleReceipt(int lines)
{
    ReceiptData data;
    data.id = QStringLiteral("a1b2c3d4-e5f6-4711-8899-aabbccddeeff");
    data.time = Timestamp(std::chrono::seconds(1706684709));  // 2024-01-31 07:05:09 UTC
    data.company.name = QStringLiteral("Toko Sinar Jaya");
    data.company.address = QStringLiteral("Jl. Merdeka 17, Bandung");
    data.company.phone = QStringLiteral("022-555-0101");
    data.branchName = QStringLiteral("Cabang Utama");
    data.cashierName = QStringLiteral("Rina");
    // Ids and names are numbered from 1, so the lines read "SKU-1", "SKU-2" and so on.
    for (int i = 1; i <= lines; ++i) {
        Product product;
        product.id = QStringLiteral("SKU-%1").arg(i);
        product.name = QStringLiteral("Kopi Susu %1").arg(i);
        product.price = 10000;
        data.lines.append(CartItem{product, 1});
    }
    // Totals follow the lines: each line costs 10000 and counts once, so 3 lines give 30000;
    // qint64 keeps the product in 64 bits, and zero lines give an empty receipt with every total
    // 0.
    data.subtotal = 10000 * qint64(lines);
    data.total = data.subtotal;
    data.paid = data.subtotal;
    data.paymentMethod = QStringLiteral("Tunai");
    data.language = QStringLiteral("id");
    return data;
}

ReceiptData fullReceipt()
{
    ReceiptData data = sampleReceipt(1);
    Product sugar;
    sugar.id = QStringLiteral("SKU-GULA");
    sugar.name = QStringLiteral("Gula Aren");
    sugar.price = 18000;
    sugar.unit = QStringLiteral("kg");
    data.lines.append(CartItem{sugar, 1.5});
    // Hand-set figures: 10000 plus 1.5 at 18000 is 37000; less the 2000 discount plus 3500 tax
    // gives 38500; paying 50000 leaves 11500 change.
    data.subtotal = 37000;
    data.discount = 2000;
    data.tax = 3500;
    data.total = 38500;
    data.paid = 50000;
    data.change = 11500;
    data.paymentDetail = QStringLiteral("Uang pas tidak tersedia");
    data.customerName = QStringLiteral("Budi Santoso");
    data.pointsBefore = 120;
    data.pointsEarned = 38;
    data.pointsAfter = 158;
    data.note = QStringLiteral("Bungkus terpisah");
    return data;
}

void writePicture(const QString& path)
{
    // A 120 by 80 image filled with one color, saved as PNG at the given path.
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(0x35, 0x58, 0x9A));
    picture.save(path, "PNG");
}

}  // namespace tessaly::testing
