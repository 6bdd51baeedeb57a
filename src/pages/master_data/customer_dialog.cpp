#include "pages/master_data/customer_dialog.h"

#include "core/app_locale.h"
#include "data/database/party_store.h"
#include "pages/master_data/master_save.h"
#include "pages/parties/photo_picker.h"
#include "ui/form_field.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QUuid>

#include <memory>

namespace tessaly {

namespace {

struct CustomerFields {
    std::unique_ptr<FormField> name;
    std::unique_ptr<FormField> phone;
    std::unique_ptr<FormField> email;
    std::unique_ptr<FormField> address;
    PartyPhotoInput photo;

    QList<QWidget*> all() const { return {name.get(), phone.get(), email.get(), address.get(), photo.field.get()}; }
};

CustomerFields makeFields(Workspace& workspace, ShellActions& shell, const std::optional<Customer>& existing)
{
    const Customer shown = existing.value_or(Customer{});
    CustomerFields fields;
    fields.name = makeFormField(QStringLiteral("Nama"), QStringLiteral("customerName"), shown.name);
    fields.phone = makeFormField(QStringLiteral("Telepon"), QStringLiteral("customerPhone"), shown.phone);
    fields.email = makeFormField(QStringLiteral("Email"), QStringLiteral("customerEmail"), shown.email);
    fields.address =
        makeFormField(QStringLiteral("Alamat pelanggan"), QStringLiteral("customerAddress"), shown.address);
    fields.photo = partyPhotoInput(workspace, shell,
                                   tx(QStringLiteral("Pilih Foto Pelanggan"), QStringLiteral("Choose Customer Photo")),
                                   QStringLiteral("Foto pelanggan"), QStringLiteral("customerPhoto"));
    return fields;
}

QCoro::Task<> writeCustomer(Workspace& workspace, Customer customer, std::optional<QString> photo)
{
    PartyStore parties(workspace.database());
    auto saving = parties.saveCustomer(customer);
    co_await std::move(saving);
    if (photo) {
        auto storing = workspace.savePartyPhoto(QStringLiteral("customer"), customer.id, *photo);
        co_await std::move(storing);
    }
}

}  // namespace

QCoro::Task<> runCustomerDialog(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                std::optional<Customer> existing)
{
    const QPointer<Workspace> alive(&workspace);
    const CustomerFields fields = makeFields(workspace, shell, existing);
    auto asking =
        shell.formDialog(existing ? QStringLiteral("Edit Pelanggan") : QStringLiteral("Tambah Pelanggan"), fields.all(),
                         nameCheck(fields.name.get(), QStringLiteral("Nama pelanggan wajib diisi.")));
    const bool saved = co_await std::move(asking);
    if (!saved || !alive || !page || fields.name->text().trimmed().isEmpty())
        co_return;

    Customer customer;
    customer.id = existing ? existing->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    customer.name = fields.name->text().trimmed();
    customer.phone = fields.phone->text().trimmed();
    customer.email = fields.email->text().trimmed();
    customer.address = fields.address->text().trimmed();
    customer.points = existing ? existing->points : 0;
    const MasterSaveAudit audit{QStringLiteral("CUSTOMER_CHANGE"),
                                (existing ? QStringLiteral("Mengubah") : QStringLiteral("Menambah")) +
                                    QStringLiteral(" pelanggan ") + customer.name,
                                customer.id, QStringLiteral("CUSTOMER")};
    auto completing = completeMasterSave(workspace, shell, page,
                                         writeCustomer(workspace, customer, fields.photo.choice->chosenPhoto()), audit);
    co_await std::move(completing);
}

QCoro::Task<> archiveCustomer(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page, Customer customer)
{
    if (!workspace.canManageUsers()) {
        shell.notify(QStringLiteral("Hanya Pemilik/Admin yang dapat mengarsipkan pelanggan"));
        co_return;
    }
    auto archiving = archiveAfterConfirmation(
        workspace, shell, page,
        ArchiveQuestion{QStringLiteral("customers"), customer.id, customer.name,
                        tx(QStringLiteral("Arsipkan pelanggan?"), QStringLiteral("Archive customer?")),
                        customer.name + QStringLiteral(" disembunyikan dari daftar aktif. Riwayat transaksi dan poin "
                                                       "tetap tersimpan."),
                        QStringLiteral("Pelanggan belum diarsipkan: ")});
    co_await std::move(archiving);
}

}  // namespace tessaly
