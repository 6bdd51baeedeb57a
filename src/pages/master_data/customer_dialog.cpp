/*
 * Runs the customer add/edit form and the archive flow. `runCustomerDialog` fills the shared party
 * fields from the existing customer, or an empty one, and waits for the form dialog. It then
 * builds a `Customer` from what was typed and passes a `saveParty` task with an audit entry to
 * `completeMasterSave`. `archiveCustomer` checks the manage-users right, then passes an
 * `ArchiveQuestion` to `archiveAfterConfirmation`.
 */
#include "pages/master_data/customer_dialog.h"

#include "core/app_locale.h"
#include "data/database/party_store.h"
#include "pages/master_data/master_save.h"
#include "pages/master_data/party_form.h"
#include "pages/parties/photo_picker.h"
#include "ui/form_field.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QUuid>

namespace tessaly {

namespace {

// The customer-specific texts handed to the shared party form.
PartyFormTexts customerForm()
{
    return {QStringLiteral("customer"), QStringLiteral("Nama"), QStringLiteral("Alamat pelanggan"),
            tx(QStringLiteral("Pilih Foto Pelanggan"), QStringLiteral("Choose Customer Photo")),
            QStringLiteral("Foto pelanggan")};
}

}  // namespace

QCoro::Task<> runCustomerDialog(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                std::optional<Customer> existing)
{
    // The workspace and the page may both be gone once the dialog returns, so both are checked
    // after the await.
    const QPointer<Workspace> alive(&workspace);
    const Customer shown = existing.value_or(Customer{});
    const PartyFormFields fields(workspace, shell, customerForm(),
                                 {shown.name, shown.phone, shown.email, shown.address});
    auto asking =
        shell.formDialog(existing ? QStringLiteral("Edit Pelanggan") : QStringLiteral("Tambah Pelanggan"), fields.all(),
                         nameCheck(fields.name.get(), QStringLiteral("Nama pelanggan wajib diisi.")));
    const bool saved = co_await std::move(asking);
    // Nothing is saved if the form was cancelled, the workspace or page is gone, or the name is
    // blank after trimming, even though `nameCheck` already ran in the dialog.
    if (!saved || !alive || !page || fields.name->text().trimmed().isEmpty())
        co_return;

    const PartyContacts typed = fields.typed();
    Customer customer;
    // A new customer gets a UUID string without braces.
    customer.id = existing ? existing->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    customer.name = typed.name;
    customer.phone = typed.phone;
    customer.email = typed.email;
    customer.address = typed.address;
    // Points are not in the form: they are kept from the existing record, or start at 0.
    customer.points = existing ? existing->points : 0;
    // Example: editing "Budi" records "Mengubah pelanggan Budi" under CUSTOMER_CHANGE with the
    // customer's id.
    const MasterSaveAudit audit{QStringLiteral("CUSTOMER_CHANGE"),
                                (existing ? QStringLiteral("Mengubah") : QStringLiteral("Menambah")) +
                                    QStringLiteral(" pelanggan ") + customer.name,
                                customer.id, QStringLiteral("CUSTOMER")};
    auto completing =
        completeMasterSave(workspace, shell, page,
                           saveParty(
                               workspace, [customer](PartyStore& parties) { return parties.saveCustomer(customer); },
                               QStringLiteral("customer"), customer.id, fields.photoChoice->chosenPhoto()),
                           audit);
    co_await std::move(completing);
}

QCoro::Task<> archiveCustomer(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page, Customer customer)
{
    // Refused before any question is asked when the user lacks the manage-users right.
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
