/*
 * Prefills a new product from a scanned barcode: reads the catalogue address, looks the barcode
 * up, downloads its image when the catalogue gives one, tells the user whether a name was found
 * and opens the product dialog with these suggestions. The workspace is checked after each network
 * or database await, and a vanished workspace ends the lookup with no product.
 */
#include "pages/master_data/product_barcode_lookup.h"

#include "data/database/settings_store.h"
#include "data/sync/product_catalogue.h"
#include "platform/platform_services.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>

#include <exception>

namespace tessaly {

namespace {

QCoro::Task<QUrl> catalogUrl(Workspace& workspace)
{
    // A failure reading the setting is only logged and treated like an absent setting, so the
    // lookup always has an address.
    try {
        SettingsStore settings(workspace.database());
        auto reading = settings.setting(kProductCatalogUrlSetting);
        const std::optional<QString> stored = co_await std::move(reading);
        // The trimmed value is used, so a setting of only spaces also falls back to the default
        // address.
        if (stored && !stored->trimmed().isEmpty())
            co_return QUrl(stored->trimmed());
    } catch (const std::exception& error) {
        qDebug().noquote() << "Failed to load the catalogue address:" << error.what();
    }
    co_return QUrl(kDefaultProductCatalogUrl);
}

}  // namespace

QCoro::Task<std::optional<Product>> productFromBarcode(Workspace& workspace, ShellActions& actions, QString barcode,
                                                       ProductDialogOpener openDialog)
{
    const QPointer<Workspace> alive(&workspace);
    auto addressing = catalogUrl(workspace);
    const QUrl address = co_await std::move(addressing);
    if (!alive)
        co_return std::nullopt;
    auto asking = lookUpCatalogueProduct(workspace.clock(), address, barcode);
    const CatalogueProduct found = co_await std::move(asking);
    if (!alive)
        co_return std::nullopt;
    std::optional<QString> imagePath;
    // Without an image URL no download is tried and imagePath stays empty.
    if (!found.imageUrl.isEmpty()) {
        auto downloading = downloadCatalogueImage(workspace.clock(), workspace.platform().applicationSupportDir(),
                                                  barcode, found.imageUrl);
        imagePath = co_await std::move(downloading);
        if (!alive)
            co_return std::nullopt;
    }
    actions.notify(found.name ? QStringLiteral("Nama ditemukan: ") + *found.name +
                                    QStringLiteral(". Periksa sebelum menyimpan.")
                              : QStringLiteral("Nama tidak ditemukan di katalog. Barcode sudah diisikan; lengkapi "
                                               "nama produk."));
    const ProductSuggestions suggestions{barcode, found.name, imagePath};
    // A given opener replaces the default product dialog; either way the dialog's result is the
    // lookup's result.
    if (openDialog) {
        auto opening = openDialog(suggestions);
        co_return co_await std::move(opening);
    }
    auto opening = runProductDialog(workspace, actions, std::nullopt, suggestions);
    co_return co_await std::move(opening);
}

}  // namespace tessaly
