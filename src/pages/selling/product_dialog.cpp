/*
 * Runs the add-or-edit product flow as a coroutine. makeFields builds ten owned form widgets from
 * the old product, the suggestions or the defaults, and the form dialog runs checkProductInput on
 * submit. productFrom turns the accepted fields into a Product, which ProductStore saves after a
 * second barcode check and, when the price, cost or stock of an existing product changed, a
 * reason. A newly chosen local picture then goes through uploadChosenImage before the workspace
 * reloads. After each await a QPointer to the workspace is checked, and the flow stops quietly
 * once the workspace is gone.
 */
#include "pages/selling/product_dialog.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/text_format.h"
#include "data/database/product_store.h"
#include "data/sync/sync_service.h"
#include "platform/file_selector.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <memory>

namespace tessaly {

namespace {

// Compared with the workspace's active role: a user with this role who cannot manage operations
// may still add a product, but not edit one.
const QString kCashierRole = QStringLiteral("kasir");

// The read-only image field with its picker button.
class ImagePathField final : public QWidget {
public:
    // Puts the form field and a 44-pixel square picker button in one row with no margins. The
    // field's line edit is made read-only, so the path changes only through the picker. With no
    // file selector the button does nothing.
    ImagePathField(const QString& path, FileSelector* files)
    {
        setObjectName(QStringLiteral("productImageField"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        m_field = new FormField(QStringLiteral("Gambar produk"));
        m_field->setHint(QStringLiteral("Pilih JPG/PNG"));
        m_field->setText(path);
        if (auto* line = m_field->findChild<QLineEdit*>())
            line->setReadOnly(true);
        row->addWidget(m_field, 1);
        auto* pick = new QToolButton;
        pick->setObjectName(QStringLiteral("productImagePick"));
        pick->setIcon(iconNamed(QStringLiteral("image_search"), theme::kPrimary));
        pick->setIconSize(QSize(24, 24));
        pick->setFixedSize(44, 44);
        pick->setToolTip(QStringLiteral("Pilih gambar"));
        row->addWidget(pick, 0, Qt::AlignBottom);
        connect(pick, &QToolButton::clicked, this, [this, files] {
            if (files)
                runAction(QStringLiteral("choose a product image"), choose(QPointer<ImagePathField>(this), files));
        });
    }

    QString text() const { return m_field->text(); }

private:
    FormField* m_field;

    // Static and given a QPointer rather than this, because the widget can be destroyed while the
    // file dialog is open. The path is written only if the field still exists and the choice is a
    // non-empty path; a cancelled choice leaves the old path.
    static QCoro::Task<> choose(QPointer<ImagePathField> self, FileSelector* files)
    {
        auto opening =
            files->openFile(QStringLiteral("Pilih gambar"), {QStringLiteral("Gambar (*.jpg *.jpeg *.png *.webp)")});
        const std::optional<QString> chosen = co_await std::move(opening);
        if (self && chosen && !chosen->isEmpty())
            self->m_field->setText(*chosen);
    }
};

// The ten fields of the dialog, owned here: the form hands them back when it closes.
struct ProductFields {
    // Held by unique_ptr so the widgets outlive the form dialog and are deleted with this struct,
    // after their text has been read.
    std::unique_ptr<ImagePathField> image;
    std::unique_ptr<FormField> sku, barcode, name, category, unit, cost, price, stock, minimum;

    // Raw pointers in the order the fields are handed to the form dialog; ownership stays with the
    // struct.
    QList<QWidget*> all() const
    {
        return {image.get(), sku.get(),  barcode.get(), name.get(),  category.get(),
                unit.get(),  cost.get(), price.get(),   stock.get(), minimum.get()};
    }
};

// Cost and price get whole-number fields, while stock and minimum get decimal ones.
FieldOptions numberOptions(bool decimal)
{
    FieldOptions options;
    options.number = true;
    options.decimal = decimal;
    return options;
}

// Accepts only an integer after trimming: " 1500 " gives 1500, while "1.500", "12.5" or an empty
// text give nothing.
std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Reads a comma as a decimal point, so "2,5" and "2.5" both give 2.5. Infinities and NaN are
// refused, like text that does not parse.
std::optional<double> realNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Takes the clock's milliseconds since the epoch as decimal text and drops the first seven digits:
// a count of 1234567890123 gives "SKU-890123". A count of seven digits or fewer leaves an empty
// suffix.
QString generatedSku(Timestamp now)
{
    const qint64 milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return QStringLiteral("SKU-") + QString::number(milliseconds).mid(7);
}

ProductFields makeFields(Workspace& workspace, const std::optional<Product>& old, const ProductSuggestions& suggestions)
{
    ProductFields fields;
    // An existing product's own value wins, then the suggestion, then the fallback. For a new
    // product, suggestions fill only the barcode, the name and the picture.
    const auto initial = [&old](auto value, const std::optional<QString>& suggestion, const QString& fallback) {
        if (old)
            return value(*old);
        return suggestion.value_or(fallback);
    };
    fields.image = std::make_unique<ImagePathField>(
        initial([](const Product& p) { return p.imagePath; }, suggestions.imagePath, QString()),
        workspace.plugins().fileSelector);
    // The SKU becomes the product id, so it can be typed only for a new product; an edit shows the
    // old id disabled.
    FieldOptions skuOptions;
    skuOptions.enabled = !old;
    fields.sku = makeFormField(QStringLiteral("SKU"), QStringLiteral("productSku"),
                               old ? old->id : generatedSku(workspace.clock().now()), skuOptions);
    fields.barcode = makeFormField(QStringLiteral("Barcode"), QStringLiteral("productBarcode"),
                                   initial([](const Product& p) { return p.barcode; }, suggestions.barcode, QString()));
    fields.barcode->setHint(QStringLiteral("Ketik atau scan dengan kamera"));
    fields.name = makeFormField(QStringLiteral("Nama produk"), QStringLiteral("productName"),
                                initial([](const Product& p) { return p.name; }, suggestions.name, QString()));
    fields.category = makeFormField(QStringLiteral("Kategori"), QStringLiteral("productCategory"),
                                    old ? old->category : QStringLiteral("Umum"));
    fields.unit = makeFormField(QStringLiteral("Satuan (pcs, kg, dus)"), QStringLiteral("productUnit"),
                                old ? old->unit : QStringLiteral("pcs"));
    // Cost and price are shown as plain integers. Stock and minimum go through shortestDecimal so
    // that fractional amounts keep their fraction.
    fields.cost = makeFormField(QStringLiteral("Harga modal"), QStringLiteral("productCost"),
                                old ? QString::number(old->cost) : QStringLiteral("0"), numberOptions(false));
    fields.price = makeFormField(QStringLiteral("Harga jual"), QStringLiteral("productPrice"),
                                 old ? QString::number(old->price) : QString(), numberOptions(false));
    fields.stock = makeFormField(QStringLiteral("Stok awal"), QStringLiteral("productStock"),
                                 old ? shortestDecimal(old->stock) : QStringLiteral("0"), numberOptions(true));
    fields.minimum = makeFormField(QStringLiteral("Batas minimum stok"), QStringLiteral("productMinimum"),
                                   old ? shortestDecimal(old->minStock) : QStringLiteral("5"), numberOptions(true));
    return fields;
}

// The first refusal of the input, or nothing.
QCoro::Task<std::optional<QString>> checkProductInput(Workspace* workspace, const ProductFields* fields, bool isNew)
{
    // The checks run in this order and the first failure is returned, so a blank SKU is reported
    // before a blank name. The fields are read through pointers that stay valid because the form
    // dialog is awaited inside runProductDialog, where the fields live.
    const QString sku = fields->sku->text().trimmed();
    if (sku.isEmpty())
        co_return QStringLiteral("SKU produk wajib diisi.");
    // Only a new product is checked against the loaded list; an edit keeps its own id, which is
    // already in that list.
    if (isNew) {
        for (const Product& product : workspace->data().productList) {
            if (product.id == sku)
                co_return QStringLiteral("SKU sudah digunakan. Masukkan SKU lain.");
        }
    }
    if (fields->name->text().trimmed().isEmpty())
        co_return QStringLiteral("Nama produk wajib diisi.");
    if (fields->category->text().trimmed().isEmpty())
        co_return QStringLiteral("Kategori wajib diisi.");
    if (fields->unit->text().trimmed().isEmpty())
        co_return QStringLiteral("Satuan wajib diisi.");
    // Prices must be whole numbers of zero or more, so "12.5" or "-1" is refused.
    const std::optional<qint64> cost = wholeNumber(fields->cost->text());
    const std::optional<qint64> price = wholeNumber(fields->price->text());
    if (!cost || *cost < 0 || !price || *price < 0)
        co_return QStringLiteral("Harga modal dan harga jual harus berupa angka nol atau lebih.");
    // Stock and minimum may be fractional and may use a comma or a point.
    const std::optional<double> stock = realNumber(fields->stock->text());
    const std::optional<double> minimum = realNumber(fields->minimum->text());
    if (!stock || *stock < 0 || !minimum || *minimum < 0)
        co_return QStringLiteral("Stok dan batas minimum harus berupa angka nol atau lebih.");
    // A barcode held by another product is refused, while one held by this same SKU is the
    // product's own and passes. An empty barcode is not looked up.
    const QString barcode = fields->barcode->text().trimmed();
    if (!barcode.isEmpty()) {
        ProductStore products(workspace->database());
        auto lookingUp = products.productByBarcode(barcode);
        const std::optional<Product> holder = co_await std::move(lookingUp);
        if (holder && holder->id != sku)
            co_return QStringLiteral("Barcode sudah digunakan oleh ") + holder->name + QLatin1Char('.');
    }
    co_return std::nullopt;
}

Product productFrom(const ProductFields& fields)
{
    // Expects input that passed checkProductInput; the fallbacks of 0, and 5 for the minimum,
    // apply only to text that does not parse. Every text except the image path is trimmed, and the
    // product is always marked active.
    Product product;
    product.id = fields.sku->text().trimmed();
    product.name = fields.name->text().trimmed();
    product.price = wholeNumber(fields.price->text()).value_or(0);
    product.barcode = fields.barcode->text().trimmed();
    product.stock = realNumber(fields.stock->text()).value_or(0);
    product.category = fields.category->text().trimmed();
    product.active = true;
    product.imagePath = fields.image->text();
    product.cost = wholeNumber(fields.cost->text()).value_or(0);
    product.unit = fields.unit->text().trimmed();
    product.minStock = realNumber(fields.minimum->text()).value_or(5);
    return product;
}

// Pushes the outbox, uploads the picture and takes the server's copy; the notice when the picture did not arrive.
QCoro::Task<> uploadChosenImage(Workspace& workspace, ShellActions& actions, Product product)
{
    // Each step awaits network work, and the workspace may be gone when it resumes; then nothing
    // more is touched, not even a notice.
    const QPointer<Workspace> alive(&workspace);
    QString failure;
    try {
        // The outbox is pushed first, and only then is the picture uploaded under the product id.
        auto pushing = workspace.sync().syncPending();
        co_await std::move(pushing);
        if (!alive)
            co_return;
        auto uploading = workspace.sync().uploadProductImage(product.imagePath, product.id);
        const std::optional<QString> address = co_await std::move(uploading);
        if (!alive)
            co_return;
        // No address means the upload did not arrive. The product is already saved, so only a
        // notice is shown.
        if (!address) {
            actions.notify(QStringLiteral(
                "Produk tersimpan, tetapi gambar belum terkirim. Periksa koneksi lalu pilih gambar lagi."));
            co_return;
        }
        // The returned address is passed on as a one-row image update holding the product id and
        // image_url.
        Json row = Json::object();
        row["id"] = toStdString(product.id);
        row["image_url"] = toStdString(*address);
        auto caching = workspace.sync().syncProductImages({row});
        co_await std::move(caching);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (!failure.isEmpty() && alive)
        actions.notify(QStringLiteral("Produk tersimpan, tetapi gambar belum tersinkron: ") + failure);
}

}  // namespace

QCoro::Task<std::optional<Product>> runProductDialog(Workspace& workspace, ShellActions& actions,
                                                     std::optional<Product> old, ProductSuggestions suggestions)
{
    const QPointer<Workspace> alive(&workspace);
    // Allowed when the user can manage operations, or when a user with the cashier role adds a new
    // product. A cashier who tries to edit gets a notice and nothing.
    if (!workspace.canManageOperations() && !(workspace.activeRole() == kCashierRole && !old)) {
        actions.notify(
            QStringLiteral("Kasir hanya dapat menambahkan produk baru. Perubahan dan penghapusan produk memerlukan hak "
                           "Supervisor atau Pemilik."));
        co_return std::nullopt;
    }

    // The fields live in this coroutine frame for the whole flow. The check lambda captures raw
    // pointers to them and to the workspace, and these stay valid while the dialog is awaited
    // here.
    const ProductFields fields = makeFields(workspace, old, suggestions);
    const bool isNew = !old;
    Workspace* checked = &workspace;
    const ProductFields* checkedFields = &fields;
    FormCheck check = [checked, checkedFields, isNew] { return checkProductInput(checked, checkedFields, isNew); };
    auto asking = actions.formDialog(isNew ? QStringLiteral("Tambah Produk") : QStringLiteral("Edit Produk"),
                                     fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    // A false result means the user cancelled, so nothing is saved.
    if (!alive || !saved)
        co_return std::nullopt;

    // The name is checked once more after the dialog closes, before any product is built.
    if (fields.name->text().trimmed().isEmpty()) {
        actions.notify(QStringLiteral("Nama produk wajib diisi"));
        co_return std::nullopt;
    }
    const Product product = productFrom(fields);
    // The barcode is looked up again after the dialog, so a barcode that another product took in
    // the meantime still refuses the save.
    if (!product.barcode.isEmpty()) {
        ProductStore products(workspace.database());
        auto lookingUp = products.productByBarcode(product.barcode);
        const std::optional<Product> holder = co_await std::move(lookingUp);
        if (!alive)
            co_return std::nullopt;
        if (holder && holder->id != product.id) {
            actions.notify(QStringLiteral("Barcode sudah dipakai oleh produk: ") + holder->name);
            co_return std::nullopt;
        }
    }

    QString reason;
    // A reason is asked only when an existing product's price, cost or stock differs; a new
    // product, or a change to other fields, saves with an empty reason. Stock is compared as an
    // exact double.
    if (old && (product.price != old->price || product.cost != old->cost || product.stock != old->stock)) {
        auto reasoning =
            actions.reasonDialog(product.stock != old->stock ? QStringLiteral("Alasan perubahan harga / stok")
                                                             : QStringLiteral("Alasan perubahan harga"));
        const std::optional<QString> given = co_await std::move(reasoning);
        if (!alive)
            co_return std::nullopt;
        // Cancelling the reason dialog refuses the save.
        if (!given) {
            actions.notify(QStringLiteral("Alasan wajib diisi untuk perubahan sensitif"));
            co_return std::nullopt;
        }
        reason = *given;
    }

    // A refused save is shown and changes nothing: the store writes in one transaction.
    QString refusal;
    // Only std::exception is caught here, and its text becomes the notice.
    try {
        ProductStore products(workspace.database());
        auto saving =
            products.saveProduct(product, workspace.data().signedInUserId, workspace.data().activeBranchId, reason);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        refusal = errorText(error);
    }
    if (!alive)
        co_return std::nullopt;
    if (!refusal.isEmpty()) {
        actions.notify(refusal);
        co_return std::nullopt;
    }

    // The picture is uploaded only when the path is set, the product is new or the path differs
    // from the old one, and the path names an existing local file. Any other path skips the
    // upload.
    const bool newImage = !product.imagePath.isEmpty() && (!old || product.imagePath != old->imagePath) &&
                          QFileInfo(product.imagePath).isFile();
    if (newImage) {
        // Awaited so that its notices come before the reload. A failed upload does not stop the
        // flow from returning the saved product.
        auto uploading = uploadChosenImage(workspace, actions, product);
        co_await std::move(uploading);
        if (!alive)
            co_return std::nullopt;
    }
    // The reload runs after every successful save, with or without a picture, and the product
    // built from the form is returned.
    auto reloading = actions.reload();
    co_await std::move(reloading);
    co_return product;
}

}  // namespace tessaly
