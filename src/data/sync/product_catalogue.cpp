/*
 * Looks up a barcode in a public product catalogue over HTTP and stores the product's front
 * picture on disk. lookUpCatalogueProduct builds the request address, sends it through the
 * size-capped sender and lets productOf turn a 200 answer's JSON into a CatalogueProduct, whose
 * name comes from catalogueProductName. downloadCatalogueImage takes an image address from such an
 * answer, checks that the bytes decode as a picture and writes them under product-images, named by
 * catalogueImageFileName. Both network calls catch exceptions and give an empty result instead.
 */
#include "data/sync/product_catalogue.h"

#include "core/json.h"
#include "data/sync/capped_download.h"
#include "data/sync/sync_image_transfer.h"
#include "data/sync/sync_paths.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>

#include <chrono>
#include <exception>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kLookupTimeout = 8s;
constexpr auto kImageTimeout = 10s;

// Reads a member as trimmed text: an absent or null member gives an empty string, a string its
// value, and any other JSON value its serialised form, so a quantity of 500 becomes "500".
QString memberText(const Json& product, const char* key)
{
    if (!product.contains(key))
        return {};
    const Json& value = product.at(key);
    if (value.is_null())
        return {};
    if (value.is_string())
        return fromStdString(value.get<std::string>()).trimmed();
    return toJsonText(value).trimmed();
}

CatalogueProduct productOf(const QByteArray& body)
{
    const Json answer = parseJson(body);
    if (!answer.is_object())
        return {};
    const auto product = answer.find("product");
    if (product == answer.end() || !product->is_object())
        return {};
    // The name is taken only when it is a JSON string; a numeric product_name gives no name at
    // all, while quantity and image address still go through memberText's serialising.
    const QString name = product->contains("product_name") && product->at("product_name").is_string()
                             ? memberText(*product, "product_name")
                             : QString();
    // Traced: name "Milk" with quantity "1 L" gives "Milk 1 L"; name "Milk 1 l" with quantity "1
    // L" keeps "Milk 1 l"; an empty name gives no name whatever the quantity.
    return {catalogueProductName(name, memberText(*product, "quantity")), memberText(*product, "image_front_url")};
}

}  // namespace

std::optional<QString> catalogueProductName(const QString& productName, const QString& quantity)
{
    if (productName.isEmpty())
        return std::nullopt;
    // Both sides are lower-cased, so the containment test ignores case.
    if (!quantity.isEmpty() && !productName.toLower().contains(quantity.toLower()))
        return productName + QLatin1Char(' ') + quantity;
    return productName;
}

QString catalogueImageFileName(const QString& key)
{
    QString name = key;
    // Works on UTF-16 units, so every non-ASCII unit becomes "_" too; a key "a/b.c" gives
    // "a_b_c.jpg", with no separator or dot left from the key.
    for (QChar& character : name) {
        const char16_t code = character.unicode();
        const bool kept = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') ||
                          (code >= u'0' && code <= u'9') || code == u'_' || code == u'-';
        if (!kept)
            character = QLatin1Char('_');
    }
    return name + QStringLiteral(".jpg");
}

QCoro::Task<CatalogueProduct> lookUpCatalogueProduct(Clock& clock, QUrl catalogUrl, QString barcode)
{
    QString base = catalogUrl.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url = QUrl::fromEncoded((base + QStringLiteral("/api/v2/product/") + encodedComponent(barcode) +
                                        QStringLiteral("?fields=product_name,quantity,image_front_url"))
                                           .toUtf8(),
                                       QUrl::StrictMode);
    // A fresh network manager for each lookup, gone when the coroutine ends.
    QNetworkAccessManager network;
    HttpRequest request{"GET", url, {{"User-Agent", "TessalyPOS/1.1"}}, {}};
    try {
        auto sending = sendHttpCapped(network, clock, std::move(request), kLookupTimeout, kMaxCatalogueAnswerBytes);
        const HttpAnswer answer = co_await std::move(sending);
        // Any status other than 200 falls through to the empty answer below.
        if (answer.status == 200)
            co_return productOf(answer.body);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Catalogue lookup of" << barcode << "gave no answer:" << error.what();
    }
    co_return CatalogueProduct{};
}

QCoro::Task<std::optional<QString>> downloadCatalogueImage(Clock& clock, QString applicationSupportDir, QString key,
                                                           QString imageUrl)
{
    const QUrl url(imageUrl, QUrl::StrictMode);
    // Only absolute https addresses with a host are fetched; anything else gives nothing without
    // touching the network.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return std::nullopt;
    try {
        QNetworkAccessManager network;
        auto fetching = downloadPicture(network, clock, url, {}, kImageTimeout);
        const std::optional<QByteArray> bytes = co_await std::move(fetching);
        // The bytes only have to decode as an image; they are stored unchanged, so the ".jpg" name
        // does not make the content JPEG.
        if (!bytes || QImage::fromData(*bytes).isNull())
            co_return std::nullopt;
        const QString path = QDir(QDir(applicationSupportDir).filePath(QStringLiteral("product-images")))
                                 .filePath(catalogueImageFileName(key));
        writePictureFile(path, *bytes);
        co_return path;
    } catch (const std::exception& error) {
        qDebug().noquote() << "Catalogue picture of" << key << "was not stored:" << error.what();
    }
    co_return std::nullopt;
}

}  // namespace tessaly
