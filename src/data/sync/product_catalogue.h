#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class Clock;

// The public product catalogue that a barcode is looked up in when no local product has it. Its address is the
// setting "product_catalog_url" (kDefaultProductCatalogUrl without it).
inline const QString kProductCatalogUrlSetting = QStringLiteral("product_catalog_url");
inline const QString kDefaultProductCatalogUrl = QStringLiteral("https://world.openfoodfacts.org");
// A catalogue answer larger than this counts as no answer.
constexpr qint64 kMaxCatalogueAnswerBytes = 1024 * 1024;

// What the catalogue knows of a barcode; both empty when it knows nothing or could not be asked.
struct CatalogueProduct {
    // The product's name with its quantity, when the catalogue has a name.
    std::optional<QString> name;
    QString imageUrl;
};

// The name of a catalogue entry: nothing for an empty name; the name, a blank and the quantity when the
// quantity is not empty and not already in the name (compared lower-cased); else the name alone.
std::optional<QString> catalogueProductName(const QString& productName, const QString& quantity);

// The file name of a downloaded catalogue picture: the key with every character but A-Z, a-z, 0-9, "_" and "-"
// replaced by "_", then ".jpg".
QString catalogueImageFileName(const QString& key);

// Asks the catalogue at `catalogUrl` for the barcode: GET /api/v2/product/<barcode as a path segment> with fields
// product_name, quantity and image_front_url, User-Agent "TessalyPOS/1.1", within 8 s. Never fails: any status but
// 200, a body that is no JSON object (or larger than the cap), a time-out or no connection give an empty answer.
QCoro::Task<CatalogueProduct> lookUpCatalogueProduct(Clock& clock, QUrl catalogUrl, QString barcode);

// Fetches a catalogue picture over https (no redirect followed) within 10 s, at most 5 MiB, and, when the bytes
// decode as an image, writes them to <applicationSupportDir>/product-images/<catalogueImageFileName(key)>,
// replacing an earlier file. The file's path, or nothing for any refusal or failure; never fails.
QCoro::Task<std::optional<QString>> downloadCatalogueImage(Clock& clock, QString applicationSupportDir, QString key,
                                                           QString imageUrl);

}  // namespace tessaly
