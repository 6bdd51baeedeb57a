/*
 * Lets an owner or administrator (canManageUsers) change the shop's QRIS image, merchant name and
 * NMID. imageField builds a read-only path field whose trailing action runs chooseImage through
 * runAction, so picking a file only rewrites that field's text. configureQrisMerchant fills the
 * fields from the current company profile, awaits the form dialog, checks the answers and saves
 * through saveCompanyProfileWithPicture with an audit entry holding before and after summaries. A
 * QPointer to the workspace is checked after each await, and each exit is a notice or a silent
 * return.
 */
#include "pages/selling/qris_merchant_dialog.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "domain/sync_advice.h"
#include "platform/file_selector.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/company_profile_saving.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <optional>

namespace tessaly {

namespace {

// Before and after text for the audit entry, e.g. "Toko A" and "123" give "Toko A; NMID=123".
QString merchantSummary(const QString& name, const QString& nmid)
{
    return name + QStringLiteral("; NMID=") + nmid;
}

// Without a file selector the picker never opens; a cancelled pick (no value) leaves the field's
// text unchanged.
QCoro::Task<> chooseImage(FileSelector* files, QPointer<QLineEdit> pathField)
{
    if (!files)
        co_return;
    auto choosing = files->openFile(tx(QStringLiteral("Pilih Gambar QRIS"), QStringLiteral("Choose QRIS image")),
                                    {QStringLiteral("Gambar (*.png *.jpg *.jpeg *.webp)")});
    const std::optional<QString> chosen = co_await std::move(choosing);
    // The QPointer turns null if the field was destroyed while the picker was open, so nothing is
    // written to a deleted widget.
    if (chosen && pathField)
        pathField->setText(*chosen);
}

// The read-only path of the QRIS image with the button that picks another one at its end.
QWidget* imageField(QLineEdit*& path, FileSelector* files)
{
    // Handed back through the reference so the caller can fill and later read the path after the
    // dialog.
    path = new QLineEdit;
    path->setObjectName(QStringLiteral("qrisImagePath"));
    path->setReadOnly(true);
    QAction* choose =
        path->addAction(iconNamed(QStringLiteral("image_search"), theme::kPrimary), QLineEdit::TrailingPosition);
    choose->setObjectName(QStringLiteral("qrisImageChoose"));
    choose->setToolTip(tx(QStringLiteral("Pilih Gambar QRIS"), QStringLiteral("Choose QRIS image")));
    const QPointer<QLineEdit> target(path);
    // The line edit is the connection's context, so the connection ends when the field is
    // destroyed.
    QObject::connect(choose, &QAction::triggered, path, [files, target] {
        runAction(QStringLiteral("choose the QRIS image"), chooseImage(files, target));
    });
    return captionedField(QStringLiteral("Gambar QRIS merchant"), path);
}

}  // namespace

QCoro::Task<> configureQrisMerchant(Workspace& workspace, ShellActions& actions)
{
    if (!workspace.canManageUsers()) {
        actions.notify(QStringLiteral("Hanya Pemilik/Admin yang dapat mengubah QRIS merchant"));
        co_return;
    }
    // Guards every await below: if the workspace goes away during the dialog or the save, the
    // coroutine ends silently.
    const QPointer<Workspace> self(&workspace);
    // A copy taken before the dialog; it is both the base of the new profile and the "before" side
    // of the audit.
    const CompanyProfile current = workspace.data().company;

    QLineEdit* path = nullptr;
    // imageField sets path, so it is non-null by the next line.
    std::unique_ptr<QWidget> image(imageField(path, workspace.plugins().fileSelector));
    path->setText(current.qrisImagePath);
    auto name = std::make_unique<FormField>(QStringLiteral("Nama merchant QRIS"));
    name->setObjectName(QStringLiteral("qrisMerchantName"));
    name->setText(current.qrisMerchantName);
    auto nmid = std::make_unique<FormField>(QStringLiteral("NMID"));
    nmid->setObjectName(QStringLiteral("qrisNmid"));
    nmid->setText(current.qrisNmid);

    auto asking =
        actions.formDialog(QStringLiteral("Konfigurasi QRIS Merchant"), {image.get(), name.get(), nmid.get()});
    const bool saved = co_await std::move(asking);
    if (!self)
        co_return;
    const QString chosenImage = path->text();
    // A cancelled dialog also reaches this notice, as does an empty image path or a name that is
    // only spaces.
    if (!saved || chosenImage.isEmpty() || name->text().trimmed().isEmpty()) {
        actions.notify(QStringLiteral("Gambar dan nama merchant QRIS wajib diisi"));
        co_return;
    }

    // The copy keeps every other company field; the image path is not set here but passed with its
    // member pointer to the save.
    CompanyProfile profile = current;
    profile.qrisMerchantName = name->text().trimmed();
    profile.qrisNmid = nmid->text().trimmed();
    const CompanyProfileAudit audit{workspace.data().signedInUserId,
                                    workspace.data().activeBranchId,
                                    QStringLiteral("Mengubah konfigurasi QRIS merchant"),
                                    QStringLiteral("PAYMENT"),
                                    QStringLiteral("QRIS"),
                                    merchantSummary(current.qrisMerchantName, current.qrisNmid),
                                    merchantSummary(profile.qrisMerchantName, profile.qrisNmid)};
    auto saving = saveCompanyProfileWithPicture(workspace, profile, audit,
                                                {chosenImage, &CompanyProfile::qrisImagePath, QStringLiteral("qris")});
    // A value here is the failure text; no value means the profile was saved.
    const std::optional<QString> failure = co_await std::move(saving);
    if (!self)
        co_return;
    if (failure) {
        actions.notify(QStringLiteral("QRIS belum tersimpan: ") + friendlySyncError(*failure));
        co_return;
    }
    actions.notify(QStringLiteral("QRIS merchant disimpan"));
}

}  // namespace tessaly
