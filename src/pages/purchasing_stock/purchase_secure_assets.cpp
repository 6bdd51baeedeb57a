/*
 * Lets a user choose, upload and assign an approver signature and a company stamp for a purchase
 * order. managePurchaseSecureAssets first reads the server's secure assets, then opens a dialog
 * holding a SecureAssetChoices widget, whose two lists are filled from that read and preselected
 * from the ids stored on the order. An upload is started from the widget: the picked file is
 * checked off the window thread with secureAssetFileRefusal, sent, and the asset list is read
 * again so the new asset shows as selected. The dialog's main button passes the two current ids to
 * the server through sendWhileOpen and assignAssets.
 */
#include "pages/purchasing_stock/purchase_secure_assets.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_dialog_work.h"
#include "pages/purchasing_stock/purchase_order_desk_rows.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/selling/selling_dialog.h"
#include "platform/file_selector.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <exception>

namespace tessaly {

namespace {

// Width handed to SellingDialog for this dialog.
constexpr int kSecureAssetsWidth = 620;

// Asset kinds as the server's asset_kind field gives them; each list keeps only assets of its own
// kind, and the text also forms the object names of that list and its upload button.
const QString kSignatureKind = QStringLiteral("SIGNATURE");
const QString kStampKind = QStringLiteral("STAMP");

// The two choice lists, their selections and the uploads that feed them; lives inside the dialog.
class SecureAssetChoices final : public QWidget {
public:
    // The order's stored ids become the selections before any list has entries; addChoice leaves
    // both lists empty, so setAssets must run afterwards for them to show anything.
    SecureAssetChoices(SellingContext context, SellingDialog* dialog, const Json& order)
        : m_context(std::move(context)), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("secureAssetChoices"));
        m_signature.id = secureAssetIdOf(jsonMember(order, "approved_signature_asset_id"));
        m_stamp.id = secureAssetIdOf(jsonMember(order, "company_stamp_asset_id"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(purchasingLabel(
            QStringLiteral("Gambar disimpan terenkripsi AES-GCM dan setiap akses dicatat dalam audit."), "muted"));
        layout->addSpacing(16);
        addChoice(layout, m_signature, kSignatureKind, QStringLiteral("Tanda tangan penyetuju"),
                  tx(QStringLiteral("Unggah tanda tangan"), QStringLiteral("Upload Signature")),
                  QStringLiteral("upload"));
        layout->addSpacing(theme::kGrid);
        addChoice(layout, m_stamp, kStampKind, QStringLiteral("Stempel perusahaan"),
                  tx(QStringLiteral("Unggah stempel"), QStringLiteral("Upload Stamp")), QStringLiteral("approval"));
    }

    // Each id is empty unless the order had one or the user picked or uploaded one.
    std::optional<QString> signatureId() const { return m_signature.id; }
    std::optional<QString> stampId() const { return m_stamp.id; }

    // Rebuilds both lists from the server's assets; each shows its selection when one of its entries has that id.
    void setAssets(const QList<Json>& assets)
    {
        fill(m_signature, kSignatureKind, assets);
        fill(m_stamp, kStampKind, assets);
    }

private:
    // The selected id is kept beside the combo box, so it survives fill clearing and refilling the
    // box.
    struct Choice {
        std::optional<QString> id;
        QComboBox* list = nullptr;
    };

    SellingContext m_context;
    QPointer<SellingDialog> m_dialog;
    Choice m_signature;
    Choice m_stamp;

    void addChoice(QVBoxLayout* layout, Choice& choice, const QString& kind, const QString& caption,
                   const QString& uploadText, const QString& icon)
    {
        choice.list = new QComboBox;
        choice.list->setObjectName(QStringLiteral("secureAsset") + kind);
        choice.list->setMinimumHeight(40);
        // Only a user's pick (activated) writes the id, so the clear and refill in fill never
        // overwrite the selection; the captured Choice is a member of this widget, which is also
        // the connection's context.
        connect(choice.list, &QComboBox::activated, this,
                [list = choice.list, &choice](int index) { choice.id = list->itemData(index).toString(); });
        layout->addWidget(captionedField(caption, choice.list));
        auto* upload = new QPushButton(iconNamed(icon, theme::kPrimary), uploadText);
        upload->setObjectName(QStringLiteral("secureAssetUpload") + kind);
        upload->setAutoDefault(false);
        upload->setMinimumHeight(40);
        theme::setRole(upload, "text");
        // The upload coroutine gets a QPointer so it can tell when the widget is destroyed during
        // the file picker or the server calls.
        connect(upload, &QPushButton::clicked, this, [this, kind] {
            runAction(QStringLiteral("upload a secure asset"), uploadAsset(QPointer<SecureAssetChoices>(this), kind));
        });
        // The stretch pushes the upload button to the right edge.
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(upload);
        layout->addLayout(row);
    }

    static void fill(Choice& choice, const QString& kind, const QList<Json>& assets)
    {
        choice.list->clear();
        for (const Json& asset : assets) {
            if (jsonMemberText(asset, "asset_kind") == kind)
                choice.list->addItem(jsonMemberText(asset, "display_name"), jsonText(jsonMember(asset, "id")));
        }
        // findData gives -1 when the kept id is not among this kind's assets, so the box shows no
        // selection while the id is still kept; an order stamp id missing from the list leaves the
        // box blank yet stampId() still returns it.
        choice.list->setCurrentIndex(choice.id ? choice.list->findData(*choice.id) : -1);
    }

    // Picks a picture, checks and uploads it, reads the list again and selects the new asset in its own list. A
    // cancelled choice changes nothing; a refused picture or a failure is a notice and the choices stay.
    static QCoro::Task<> uploadAsset(QPointer<SecureAssetChoices> self, QString kind)
    {
        FileSelector* files = self->m_context.workspace->plugins().fileSelector;
        const bool signature = kind == kSignatureKind;
        auto choosing = files->openFile(
            signature ? QStringLiteral("Pilih gambar tanda tangan") : QStringLiteral("Pilih gambar stempel"),
            {QStringLiteral("Gambar (*.jpg *.jpeg *.png)")});
        // The picker can outlast the widget or the dialog, so both are checked before use; a
        // cancelled pick gives no path and ends here with nothing changed.
        const std::optional<QString> picked = co_await std::move(choosing);
        if (!self || !picked || !self->m_dialog)
            co_return;
        // Copied so the server calls in the try block reach the workspace without going through
        // self, which may be destroyed at any await.
        const SellingContext context = self->m_context;
        // The whole dialog is disabled while the check and upload run, so neither Apply nor a
        // second upload can start meanwhile.
        self->m_dialog->setEnabled(false);
        std::optional<QString> refusal;
        QString failure;
        QList<Json> assets;
        std::optional<QString> uploadedId;
        try {
            // The check reads and decodes the whole image, so it runs off the window thread as
            // secureAssetFileRefusal requires.
            auto checking = runOffThread([path = *picked] { return secureAssetFileRefusal(path); });
            refusal = co_await std::move(checking);
            // A refused file skips both server calls; only a file that passes is uploaded and the
            // list read again.
            if (!refusal) {
                SyncService& sync = context.workspace->sync();
                auto uploading = sync.uploadPurchaseSecureAsset(kind, *picked);
                const Json answer = co_await std::move(uploading);
                uploadedId = secureAssetIdOf(jsonMember(answer, "id"));
                auto listing = sync.purchaseSecureAssets();
                assets = co_await std::move(listing);
            }
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        // If the widget, the dialog or the window went away meanwhile, nothing is re-enabled or
        // shown.
        if (!self || !self->m_dialog || !context.windowOpen())
            co_return;
        self->m_dialog->setEnabled(true);
        if (refusal) {
            context.actions->notify(*refusal);
            co_return;
        }
        if (!failure.isEmpty()) {
            context.actions->notify(QStringLiteral("Unggah gagal: ") + friendlySyncError(failure));
            co_return;
        }
        (signature ? self->m_signature : self->m_stamp).id = uploadedId;
        self->setAssets(assets);
    }
};

// Sends both current ids, either of which may be empty, for the order; returns at once when the
// choices widget is gone, and lets errors from the call propagate.
QCoro::Task<> assignAssets(SyncService& sync, QString orderId, QPointer<SecureAssetChoices> choices)
{
    if (!choices)
        co_return;
    auto assigning = sync.assignPurchaseSecureAssets(orderId, choices->signatureId(), choices->stampId());
    co_await std::move(assigning);
}

}  // namespace

std::optional<QString> secureAssetIdOf(const Json& value)
{
    const QString id = jsonTextOrEmpty(value);
    // An empty text and the text "null" both mean no asset, so an order whose
    // approved_signature_asset_id reads "null" starts with no signature selected.
    if (id.isEmpty() || id == QLatin1String("null"))
        return std::nullopt;
    return id;
}

std::optional<QString> secureAssetFileRefusal(const QString& path)
{
    const QString refusal = QStringLiteral(
        "Gambar tidak dapat dipakai. Pilih file JPEG atau PNG yang terbaca, "
        "paling besar 5 MB.");
    const QFileInfo file(path);
    // The size is checked before any decoding: the limit is 5 × 1024 × 1024 = 5,242,880 bytes, so
    // a 5,242,881-byte file is refused without being read.
    if (!file.isFile() || file.size() > kLargestSecureAssetBytes)
        return refusal;
    QImageReader reader(path);
    // The format comes from the content, not the extension, so a PNG named .jpg passes as png and
    // a text file named .png is refused.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "png")
        return refusal;
    // A file whose header reads as JPEG or PNG but whose image does not decode is refused too.
    if (reader.read().isNull())
        return refusal;
    return std::nullopt;
}

QCoro::Task<bool> managePurchaseSecureAssets(SellingContext context, Json order)
{
    SyncService& sync = context.workspace->sync();
    QList<Json> assets;
    QString failure;
    try {
        auto listing = sync.purchaseSecureAssets();
        assets = co_await std::move(listing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // If the window closed while the list was read, no notice or dialog follows and the result is
    // false.
    if (!context.windowOpen())
        co_return false;
    if (!failure.isEmpty()) {
        context.actions->notify(QStringLiteral("Daftar tanda tangan & stempel belum dapat dibaca: ") +
                                friendlySyncError(failure));
        co_return false;
    }
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Tanda Tangan & Stempel Aman"), QStringLiteral("Secure Signature & Stamp")),
        QStringLiteral("purchaseSecureAssets"), kSecureAssetsWidth));
    // The choices get the dialog so an upload can disable and re-enable it.
    auto* choices = new SecureAssetChoices(context, dialog.data(), order);
    choices->setAssets(assets);
    dialog->content()->addWidget(choices);
    purchase_buttons::addCancel(*dialog);
    QPushButton* apply =
        purchase_buttons::addMain(*dialog, QStringLiteral("secureAssetsApply"),
                                  tx(QStringLiteral("Terapkan ke PO"), QStringLiteral("Apply to PO")), QString(), true);
    const QString orderId = deskOrderId(order);
    sendWhileOpen(*dialog, apply, *context.actions, QStringLiteral("Tanda tangan dan stempel belum diterapkan: "),
                  [&sync, orderId, choices = QPointer<SecureAssetChoices>(choices)] {
                      return assignAssets(sync, orderId, choices);
                  });
    auto running = runSellingDialog(dialog.data());
    const int answer = co_await std::move(running);
    if (!context.windowOpen())
        co_return false;
    // Only a confirmed close is announced; a cancelled one still returns true, so the caller reads
    // its list again either way.
    if (answer == purchase_buttons::kConfirmed)
        context.actions->notify(QStringLiteral("Tanda tangan dan stempel aman diterapkan ke PO"));
    co_return true;
}

}  // namespace tessaly
