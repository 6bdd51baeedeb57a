/*
 * Shows the customers on a `MasterList` and keeps the page in step with the workspace. `refresh`
 * runs once at construction and on every `Workspace::changed`. It rebuilds the items only when the
 * customer list itself was replaced, then refreshes the binding and asks for balances if the page
 * is visible. `rowOf` turns one customer into a `CollectionRow`, using the balance holder and
 * photo index that `refresh` resets. `rowMenu` builds the per-row actions, and `openDialog` runs
 * the add/edit form. When balances or photos arrive, only the viewport is repainted; the list is
 * not rebuilt.
 */
#include "pages/master_data/customer_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/text_format.h"
#include "pages/master_data/customer_dialog.h"
#include "pages/master_data/master_import.h"
#include "pages/master_data/master_list_binding.h"
#include "pages/master_data/master_row_text.h"
#include "pages/master_data/party_balance_holder.h"
#include "pages/master_data/party_photo_index.h"
#include "pages/parties/party_cells.h"
#include "pages/parties/party_row_clicks.h"
#include "ui/lists/collection_delegate.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/master_list.h"
#include "ui/lists/page_header.h"
#include "workspace/workspace.h"

#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

CustomerPage::CustomerPage(Workspace& workspace, ShellActions& shell, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_shell(shell)
{
    setObjectName(QStringLiteral("customerPage"));
    MasterListSetup setup;
    setup.page = listPage::kCustomers;
    setup.title = QStringLiteral("Pelanggan");
    setup.searchHint = QStringLiteral("Cari nama, ID, telepon, email, atau alamat pelanggan");
    // Adds the Excel import actions of the customers page to the header.
    setup.extraActions = {excelImportActions(workspace, shell, this, listPage::kCustomers)};
    setup.subtitleLines = 3;
    m_list = new MasterList(setup);
    m_list->setEmptyStates({QStringLiteral("Belum ada pelanggan"),
                            QStringLiteral("Tambahkan pelanggan untuk mencatat riwayat belanja dan poin loyalitas."),
                            QStringLiteral("Tambah pelanggan")},
                           {QStringLiteral("Pelanggan tidak ditemukan"),
                            QStringLiteral("Coba nama, nomor telepon, atau ID lain."), QString()});
    // Gives each row a menu button, which raises `rowMenuRequested`.
    m_list->view()->delegate()->setHasRowMenu(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    m_binding = new MasterListBinding(m_list, workspace, shell);
    m_balances = new PartyBalanceHolder(workspace, this);
    m_photos = new PartyPhotoIndex(workspace, QStringLiteral("customer"), this);
    connect(m_balances, &PartyBalanceHolder::arrived, this, [this] { m_list->view()->viewport()->update(); });
    connect(m_photos, &PartyPhotoIndex::arrived, this, [this] { m_list->view()->viewport()->update(); });
    // Clicks on a row are handled by the shared party code, with the photo index used for avatars.
    answerPartyRowClicks(m_list, workspace, shell, m_photos, QStringLiteral("customer"));
    connect(m_list, &MasterList::addRequested, this, [this] { openDialog(std::nullopt); });
    connect(m_list, &MasterList::emptyActionRequested, this, [this] { openDialog(std::nullopt); });
    connect(m_list, &MasterList::rowMenuRequested, this, [this](const QString& id, const QPoint& position) {
        QMenu* menu = rowMenu(id);
        // `rowMenu` hands ownership to the caller, so the menu is set to delete itself once
        // closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(position);
    });
    connect(&workspace, &Workspace::changed, this, &CustomerPage::refresh);
    refresh();
}

void CustomerPage::refresh()
{
    const QList<Customer>& customers = m_workspace.data().customerList;
    // The list is replaced whole on every reload, and the reload drops the balances with it.
    if (customers.constData() != m_customers.constData() || customers.size() != m_customers.size()) {
        m_customers = customers;
        // Balances belong to the replaced list, so they are dropped and the photo index is
        // reloaded together with the items.
        m_balances->reset();
        m_photos->reload();
        m_list->setItems(m_customers, partyListEntry<Customer>, [this](qsizetype position) { return rowOf(position); });
        m_list->pageHeader()->setSubtitle(QString::number(m_customers.size()) +
                                          QStringLiteral(" pelanggan terdaftar · poin loyalitas otomatis"));
    }
    m_binding->refresh();
    // While the page is hidden no balances are requested; `showEvent` asks for them when it
    // appears.
    if (isVisible())
        m_balances->request();
}

void CustomerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Covers reloads that happened while the page was hidden, since `refresh` skips the request
    // then.
    m_balances->request();
}

CollectionRow CustomerPage::rowOf(qsizetype position) const
{
    // `position` indexes `m_customers` and must be within its size.
    const Customer& customer = m_customers.at(position);
    // Balances are keyed as "CUSTOMER:" followed by the customer id.
    const qint64 owed = m_balances->amount(QStringLiteral("CUSTOMER:") + customer.id);
    const QString points = QString::number(customer.points) + QStringLiteral(" poin");
    CollectionRow row;
    row.title = customer.name;
    row.avatarPhoto = m_photos->photoOf(customer.id);
    row.avatarIcon = QStringLiteral("person_outline");
    row.badge = points;
    row.subtitle.append(QStringLiteral("ID: ") + shortPartyId(customer.id));
    row.subtitleColumns = {QStringLiteral("ID")};
    const QString contacts = contactLine({customer.phone, customer.email, customer.address});
    if (!contacts.isEmpty())
        row.subtitle.append(contacts);
    // Until balances are loaded the line shows a loading text; once loaded, the amount is followed
    // by the holder's local marker.
    row.subtitle.append(m_balances->loaded() ? QStringLiteral("Utang pelanggan (piutang toko): ") + formatRupiah(owed) +
                                                   m_balances->localMarker()
                                             : QStringLiteral("Memuat saldo pelanggan…"));
    // Nine cells, with empty first and last strings. The balance cell reads "Memuat…" until
    // balances are loaded.
    row.cells = {QString(),
                 customer.name,
                 shortPartyId(customer.id),
                 cellText(customer.phone),
                 cellText(customer.email),
                 cellText(customer.address),
                 m_balances->loaded() ? formatRupiah(owed) : QStringLiteral("Memuat…"),
                 points,
                 QString()};
    // Tool tips are matched to cells by column name: the full id, the address, and the action
    // button.
    row.cellToolTips = cellToolTips(listPage::kCustomers,
                                    {{QStringLiteral("ID"), partyIdToolTip(customer.id)},
                                     {QStringLiteral("Alamat"), addressToolTip(customer.address)},
                                     {QStringLiteral("Aksi"), QStringLiteral("Aksi pelanggan ") + customer.name}});
    return row;
}

QMenu* CustomerPage::rowMenu(const QString& customerId)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("customerRowMenu"));
    // Looks the id up in the current list; if the customer is no longer there, an empty menu is
    // returned, still owned by the caller.
    const auto found = std::find_if(m_customers.cbegin(), m_customers.cend(),
                                    [&customerId](const Customer& customer) { return customer.id == customerId; });
    if (found == m_customers.cend())
        return menu;
    // A copy, so the actions keep the customer even if `m_customers` is replaced before they run.
    const Customer customer = *found;
    menu->setToolTip(QStringLiteral("Aksi pelanggan ") + customer.name);
    QAction* edit = menu->addAction(tx(QStringLiteral("Ubah pelanggan"), QStringLiteral("Edit customer")));
    edit->setObjectName(QStringLiteral("editCustomer"));
    connect(edit, &QAction::triggered, this, [this, customer] { openDialog(customer); });
    // The archive entry is shown only to users who may manage users; `archiveCustomer` checks the
    // same right again.
    if (m_workspace.canManageUsers()) {
        QAction* archive =
            menu->addAction(tx(QStringLiteral("Arsipkan pelanggan"), QStringLiteral("Archive customer")));
        archive->setObjectName(QStringLiteral("archiveCustomer"));
        connect(archive, &QAction::triggered, this, [this, customer] {
            runAction(QStringLiteral("archive a customer"), archiveCustomer(m_workspace, m_shell, this, customer));
        });
    }
    return menu;
}

void CustomerPage::openDialog(std::optional<Customer> existing)
{
    runAction(QStringLiteral("save a customer"), runCustomerDialog(m_workspace, m_shell, this, std::move(existing)));
}

}  // namespace tessaly

#include "moc_customer_page.cpp"
