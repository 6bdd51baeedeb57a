/*
 * Edits the company profile through the shell's form dialog and saves it with an optional new
 * logo. companyDialog first refuses users who cannot manage users. It then builds one field per
 * profile text plus a read-only logo field, awaits the form, and trims each entry into a copy of
 * the current profile. That copy goes to saveCompanyProfileWithPicture together with an audit
 * record and the chosen logo path. A QPointer to the workspace is checked after each await.
 * Success reloads and then notifies; failure notifies with the text from friendlySyncError.
 */
#include "pages/settings/company_dialog.h"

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

#include <algorithm>
#include <memory>
#include <optional>

namespace tessaly {

namespace {

// Dynamic property on the logo field that keeps the full path, while the visible text holds only
// the file name.
const char kChosenPath[] = "chosenPath";

QString fileNameOf(const QString& path)
{
    const QString trimmed = path.trimmed();
    // Uses the last separator of either kind, so both backslash and slash paths work. With no
    // separator both searches give -1 and mid(0) keeps the whole string. Example: "
    // C:\img/logo.png " becomes "logo.png".
    const qsizetype slash = std::max(trimmed.lastIndexOf(QLatin1Char('\\')), trimmed.lastIndexOf(QLatin1Char('/')));
    return trimmed.mid(slash + 1);
}

void showLogo(QLineEdit* field, const QString& path)
{
    field->setProperty(kChosenPath, path);
    field->setText(fileNameOf(path));
}

// The field is held by QPointer because the form can close while the picker is still open.
QCoro::Task<> chooseLogo(FileSelector* files, QPointer<QLineEdit> field)
{
    if (!files)
        co_return;
    auto choosing =
        files->openFile(QStringLiteral("Pilih logo"), {QStringLiteral("Gambar (*.png *.jpg *.jpeg *.webp)")});
    const std::optional<QString> chosen = co_await std::move(choosing);
    // A cancelled or empty pick leaves the previous choice in place.
    if (chosen && !chosen->isEmpty() && field)
        showLogo(field, *chosen);
}

// The read-only logo field: it shows the chosen file's name and keeps its path; its end button picks a file.
QWidget* logoField(QLineEdit*& field, FileSelector* files)
{
    field = new QLineEdit;
    field->setObjectName(QStringLiteral("companyLogoPath"));
    field->setReadOnly(true);
    field->setPlaceholderText(QStringLiteral("Belum ada logo dipilih"));
    field->addAction(iconNamed(QStringLiteral("image"), theme::kMutedText), QLineEdit::LeadingPosition);
    QAction* choose =
        field->addAction(iconNamed(QStringLiteral("image_search"), theme::kPrimary), QLineEdit::TrailingPosition);
    choose->setObjectName(QStringLiteral("companyLogoChoose"));
    choose->setToolTip(QStringLiteral("Pilih logo"));
    const QPointer<QLineEdit> target(field);
    // The field is the connection's context, so the handler goes away with the field. The picking
    // coroutine runs through runAction under the given label.
    QObject::connect(choose, &QAction::triggered, field, [files, target] {
        runAction(QStringLiteral("choose the company logo"), chooseLogo(files, target));
    });
    return captionedField(QStringLiteral("Logo perusahaan"), field);
}

// lines becomes maxLines; the address and footer fields pass 2.
std::unique_ptr<FormField> textField(const char* objectName, const QString& label, const QString& text, int lines = 1)
{
    FieldOptions options;
    options.maxLines = lines;
    return makeFormField(label, QLatin1String(objectName), text, std::move(options));
}

}  // namespace

QCoro::Task<> companyDialog(Workspace& workspace, ShellActions& actions)
{
    if (!workspace.canManageUsers()) {
        actions.notify(QStringLiteral("Hanya Pemilik/Admin yang dapat mengubah profil perusahaan"));
        co_return;
    }
    const QPointer<Workspace> self(&workspace);
    // Copied before any await. The copy keeps every field this form does not edit and supplies the
    // old name for the audit.
    const CompanyProfile current = workspace.data().company;

    QLineEdit* logo = nullptr;
    // The logo row is owned here for the coroutine's life; the form only receives raw pointers to
    // it and to the text fields.
    std::unique_ptr<QWidget> logoRow(logoField(logo, workspace.plugins().fileSelector));
    // Seeding the property with the stored path means an untouched logo field hands the current
    // path back as chosenLogo.
    showLogo(logo, current.logoPath);
    auto name = textField("companyName", QStringLiteral("Nama perusahaan"), current.name);
    auto legalName = textField("companyLegalName", QStringLiteral("Nama badan hukum"), current.legalName);
    auto taxId = textField("companyTaxId", QStringLiteral("NPWP / Nomor pajak"), current.taxId);
    auto phone = textField("companyPhone", QStringLiteral("Telepon"), current.phone);
    auto email = textField("companyEmail", QStringLiteral("Email"), current.email);
    auto address = textField("companyAddress", QStringLiteral("Alamat"), current.address, 2);
    auto footer = textField("companyReceiptFooter", QStringLiteral("Teks footer struk"), current.receiptFooter, 2);

    auto asking = actions.formDialog(QStringLiteral("Profil Perusahaan"),
                                     {logoRow.get(), name.get(), legalName.get(), taxId.get(), phone.get(), email.get(),
                                      address.get(), footer.get()});
    const bool saved = co_await std::move(asking);
    // A workspace gone during the form, a cancel, or a blank name after trimming all end without
    // saving or notice.
    if (!self || !saved || name->text().trimmed().isEmpty())
        co_return;

    CompanyProfile profile = current;
    profile.name = name->text().trimmed();
    profile.legalName = legalName->text().trimmed();
    profile.taxId = taxId->text().trimmed();
    profile.phone = phone->text().trimmed();
    profile.email = email->text().trimmed();
    profile.address = address->text().trimmed();
    profile.receiptFooter = footer->text().trimmed();
    // The audit names the signed-in user and the active branch, targets COMPANY with id "1", and
    // records the old and new company names.
    const CompanyProfileAudit audit{workspace.data().signedInUserId,
                                    workspace.data().activeBranchId,
                                    QStringLiteral("Mengubah profil perusahaan"),
                                    QStringLiteral("COMPANY"),
                                    QStringLiteral("1"),
                                    current.name,
                                    profile.name};
    const QString chosenLogo = logo->property(kChosenPath).toString();
    auto saving = saveCompanyProfileWithPicture(workspace, profile, audit,
                                                {chosenLogo, &CompanyProfile::logoPath, QStringLiteral("logo")});
    const std::optional<QString> failure = co_await std::move(saving);
    // Checked again because the workspace can be destroyed while the save is awaited.
    if (!self)
        co_return;
    if (failure) {
        actions.notify(QStringLiteral("Profil belum tersimpan: ") + friendlySyncError(*failure));
        co_return;
    }
    // Reloads before announcing the save, and announces only if the workspace outlived the reload.
    auto reloading = actions.reload();
    co_await std::move(reloading);
    if (self)
        actions.notify(QStringLiteral("Profil perusahaan disimpan"));
}

}  // namespace tessaly
