/*
 * Runs the add-or-edit form of a supplier and the archive step of one, each as a coroutine. The
 * dialog checks the signed-in role, builds the shared party form plus a tax-number field, and
 * waits for the form to close. On a confirmed form it builds the Supplier record and an audit
 * entry, then waits for completeMasterSave to write the party, store the photo and finish.
 * Archiving hands a filled ArchiveQuestion to archiveAfterConfirmation and waits for it.
 */
#include "pages/master_data/supplier_dialog.h"

#include "core/app_locale.h"
#include "core/clock.h"
#include "data/database/party_store.h"
#include "pages/master_data/master_save.h"
#include "pages/master_data/party_form.h"
#include "pages/parties/photo_picker.h"
#include "ui/form_field.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <memory>

namespace tessaly {

namespace {

// Texts for the shared party form, in order: the kind "supplier", the name and address labels, the
// photo picker's title in both languages, and the photo's label.
PartyFormTexts supplierForm()
{
    return {QStringLiteral("supplier"), QStringLiteral("Nama pemasok"), QStringLiteral("Alamat"),
            tx(QStringLiteral("Pilih Foto Pemasok"), QStringLiteral("Choose Supplier Photo")),
            QStringLiteral("Foto pemasok")};
}

}  // namespace

QCoro::Task<> runSupplierDialog(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                std::optional<Supplier> existing)
{
    // Purchases need suppliers, so a cashier may add one; changing one is for operation managers.
    if (!workspace.canManageOperations() && !(workspace.activeRole() == QLatin1String("kasir") && !existing)) {
        // Any role without operation rights, and a kasir opening an existing supplier, gets this
        // notice and no form.
        shell.notify(
            QStringLiteral("Kasir hanya dapat menambahkan pemasok baru. Perubahan data memerlukan hak "
                           "Supervisor atau Pemilik."));
        co_return;
    }
    // The form is awaited, so the workspace may be gone when it closes; this pointer lets the code
    // after the wait find that out.
    const QPointer<Workspace> alive(&workspace);
    // A new supplier starts from a default-constructed Supplier, so the fields open with its
    // values.
    const Supplier shown = existing.value_or(Supplier{});
    const PartyFormFields fields(workspace, shell, supplierForm(),
                                 {shown.name, shown.phone, shown.email, shown.address});
    const std::unique_ptr<FormField> taxId =
        makeFormField(QStringLiteral("NPWP / Nomor pajak"), QStringLiteral("supplierTaxId"), shown.taxId);
    // The title follows whether a supplier was given; the name check with its message goes to the
    // form dialog.
    auto asking = shell.formDialog(existing ? QStringLiteral("Edit Pemasok") : QStringLiteral("Tambah Pemasok"),
                                   fields.all({taxId.get()}),
                                   nameCheck(fields.name.get(), QStringLiteral("Nama pemasok wajib diisi.")));
    const bool saved = co_await std::move(asking);
    // Stop on a cancelled form, a destroyed workspace or page, or a name that is blank after
    // trimming, even if the form reported a save.
    if (!saved || !alive || !page || fields.name->text().trimmed().isEmpty())
        co_return;

    const PartyContacts typed = fields.typed();
    Supplier supplier;
    // An edit keeps the old id, so the save writes over the same record; a new supplier gets an id
    // from the "SUP-" prefix and the clock's current time.
    supplier.id = existing ? existing->id : generatedCode(QStringLiteral("SUP-"), workspace.clock().now());
    supplier.name = typed.name;
    supplier.phone = typed.phone;
    supplier.email = typed.email;
    supplier.taxId = taxId->text().trimmed();
    supplier.address = typed.address;
    // The audit entry holds the action kind, a text such as "Menambah pemasok " plus the name (or
    // "Mengubah" for an edit), the supplier's id and the entity type.
    const MasterSaveAudit audit{QStringLiteral("SUPPLIER_CHANGE"),
                                (existing ? QStringLiteral("Mengubah") : QStringLiteral("Menambah")) +
                                    QStringLiteral(" pemasok ") + supplier.name,
                                supplier.id, QStringLiteral("SUPPLIER")};
    // The lambda captures a copy of the finished supplier for the party store; the photo chosen in
    // the form goes along to saveParty.
    auto completing =
        completeMasterSave(workspace, shell, page,
                           saveParty(
                               workspace, [supplier](PartyStore& parties) { return parties.saveSupplier(supplier); },
                               QStringLiteral("supplier"), supplier.id, fields.photoChoice->chosenPhoto()),
                           audit);
    co_await std::move(completing);
}

QCoro::Task<> archiveSupplier(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page, Supplier supplier)
{
    // The question carries the collection, the id and name, the title in both languages, the body
    // text and the prefix shown before a failure's text.
    auto archiving = archiveAfterConfirmation(
        workspace, shell, page,
        ArchiveQuestion{QStringLiteral("suppliers"), supplier.id, supplier.name,
                        tx(QStringLiteral("Arsipkan pemasok?"), QStringLiteral("Archive supplier?")),
                        supplier.name + QStringLiteral(" disembunyikan dari daftar aktif. Riwayat pembelian tetap "
                                                       "tersimpan."),
                        QStringLiteral("Pemasok belum diarsipkan: ")});
    co_await std::move(archiving);
}

}  // namespace tessaly
