#include "pages/master_data/supplier_dialog.h"

#include "core/app_locale.h"
#include "core/clock.h"
#include "data/database/party_store.h"
#include "pages/master_data/master_save.h"
#include "pages/parties/photo_picker.h"
#include "ui/form_field.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <memory>

namespace tessaly {

namespace {

struct SupplierFields {
    std::unique_ptr<FormField> name;
    std::unique_ptr<FormField> phone;
    std::unique_ptr<FormField> email;
    std::unique_ptr<FormField> taxId;
    std::unique_ptr<FormField> address;
    PartyPhotoInput photo;

    QList<QWidget*> all() const
    {
        return {name.get(), phone.get(), email.get(), taxId.get(), address.get(), photo.field.get()};
    }
};

SupplierFields makeFields(Workspace& workspace, ShellActions& shell, const std::optional<Supplier>& existing)
{
    const Supplier shown = existing.value_or(Supplier{});
    SupplierFields fields;
    fields.name = makeFormField(QStringLiteral("Nama pemasok"), QStringLiteral("supplierName"), shown.name);
    fields.phone = makeFormField(QStringLiteral("Telepon"), QStringLiteral("supplierPhone"), shown.phone);
    fields.email = makeFormField(QStringLiteral("Email"), QStringLiteral("supplierEmail"), shown.email);
    fields.taxId = makeFormField(QStringLiteral("NPWP / Nomor pajak"), QStringLiteral("supplierTaxId"), shown.taxId);
    fields.address = makeFormField(QStringLiteral("Alamat"), QStringLiteral("supplierAddress"), shown.address);
    fields.photo = partyPhotoInput(workspace, shell,
                                   tx(QStringLiteral("Pilih Foto Pemasok"), QStringLiteral("Choose Supplier Photo")),
                                   QStringLiteral("Foto pemasok"), QStringLiteral("supplierPhoto"));
    return fields;
}

QCoro::Task<> writeSupplier(Workspace& workspace, Supplier supplier, std::optional<QString> photo)
{
    PartyStore parties(workspace.database());
    auto saving = parties.saveSupplier(supplier);
    co_await std::move(saving);
    if (photo) {
        auto storing = workspace.savePartyPhoto(QStringLiteral("supplier"), supplier.id, *photo);
        co_await std::move(storing);
    }
}

}  // namespace

QCoro::Task<> runSupplierDialog(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                std::optional<Supplier> existing)
{
    // Purchases need suppliers, so a cashier may add one; changing one is for operation managers.
    if (!workspace.canManageOperations() && !(workspace.activeRole() == QLatin1String("kasir") && !existing)) {
        shell.notify(
            QStringLiteral("Kasir hanya dapat menambahkan pemasok baru. Perubahan data memerlukan hak "
                           "Supervisor atau Pemilik."));
        co_return;
    }
    const QPointer<Workspace> alive(&workspace);
    const SupplierFields fields = makeFields(workspace, shell, existing);
    auto asking =
        shell.formDialog(existing ? QStringLiteral("Edit Pemasok") : QStringLiteral("Tambah Pemasok"), fields.all(),
                         nameCheck(fields.name.get(), QStringLiteral("Nama pemasok wajib diisi.")));
    const bool saved = co_await std::move(asking);
    if (!saved || !alive || !page || fields.name->text().trimmed().isEmpty())
        co_return;

    Supplier supplier;
    supplier.id = existing ? existing->id : generatedCode(QStringLiteral("SUP-"), workspace.clock().now());
    supplier.name = fields.name->text().trimmed();
    supplier.phone = fields.phone->text().trimmed();
    supplier.email = fields.email->text().trimmed();
    supplier.taxId = fields.taxId->text().trimmed();
    supplier.address = fields.address->text().trimmed();
    const MasterSaveAudit audit{QStringLiteral("SUPPLIER_CHANGE"),
                                (existing ? QStringLiteral("Mengubah") : QStringLiteral("Menambah")) +
                                    QStringLiteral(" pemasok ") + supplier.name,
                                supplier.id, QStringLiteral("SUPPLIER")};
    auto completing = completeMasterSave(workspace, shell, page,
                                         writeSupplier(workspace, supplier, fields.photo.choice->chosenPhoto()), audit);
    co_await std::move(completing);
}

QCoro::Task<> archiveSupplier(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page, Supplier supplier)
{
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
