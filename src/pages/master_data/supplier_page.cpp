/*
 * Shows the suppliers through a shared MasterList. It joins a list binding, a balance holder and a
 * photo index to the list, and reacts to the list's add, empty-action and row-menu signals.
 * refresh runs on every workspace change: it rebuilds the rows only when the supplier list has
 * been replaced, and it updates the rights-dependent menu flag and empty states on every call.
 * rowOf builds one displayed row from a supplier, its balance and its photo. rowMenu and
 * openDialog start the edit, archive and add coroutines through runAction.
 */
#include "pages/master_data/supplier_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/text_format.h"
#include "pages/master_data/master_import.h"
#include "pages/master_data/master_list_binding.h"
#include "pages/master_data/master_row_text.h"
#include "pages/master_data/party_balance_holder.h"
#include "pages/master_data/party_photo_index.h"
#include "pages/master_data/supplier_dialog.h"
#include "pages/parties/party_cells.h"
#include "pages/parties/party_row_clicks.h"
#include "ui/lists/collection_delegate.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/master_list.h"
#include "ui/lists/page_header.h"
#include "workspace/workspace.h"

#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

SupplierPage::SupplierPage(Workspace& workspace, ShellActions& shell, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_shell(shell)
{
    setObjectName(QStringLiteral("supplierPage"));
    MasterListSetup setup;
    setup.page = listPage::kSuppliers;
    setup.title = QStringLiteral("Pemasok");
    setup.searchHint = QStringLiteral("Cari nama, ID, telepon, atau email pemasok");
    // The header gets the Excel import actions of the suppliers page.
    setup.extraActions = {excelImportActions(workspace, shell, this, listPage::kSuppliers)};
    // rowOf writes at most three subtitle lines: the ID, the contacts when there are any, and the
    // balance.
    setup.subtitleLines = 3;
    m_list = new MasterList(setup);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    m_binding = new MasterListBinding(m_list, workspace, shell);
    m_balances = new PartyBalanceHolder(workspace, this);
    m_photos = new PartyPhotoIndex(workspace, QStringLiteral("supplier"), this);
    // Balances and photos arrive after the rows are drawn; repainting the viewport draws the rows
    // again.
    connect(m_balances, &PartyBalanceHolder::arrived, this, [this] { m_list->view()->viewport()->update(); });
    connect(m_photos, &PartyPhotoIndex::arrived, this, [this] { m_list->view()->viewport()->update(); });
    answerPartyRowClicks(m_list, workspace, shell, m_photos, QStringLiteral("supplier"));
    // The header's add button and the empty state's action both open the dialog with no supplier,
    // which means a new one.
    connect(m_list, &MasterList::addRequested, this, [this] { openDialog(std::nullopt); });
    connect(m_list, &MasterList::emptyActionRequested, this, [this] { openDialog(std::nullopt); });
    connect(m_list, &MasterList::rowMenuRequested, this, [this](const QString& id, const QPoint& position) {
        // Without operation rights the request is ignored, so no menu appears.
        if (!m_workspace.canManageOperations())
            return;
        QMenu* menu = rowMenu(id);
        // Each request builds a fresh menu parented to the page; deleting it on close keeps menus
        // from piling up under the page.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(position);
    });
    connect(&workspace, &Workspace::changed, this, &SupplierPage::refresh);
    refresh();
}

void SupplierPage::refresh()
{
    const QList<Supplier>& suppliers = m_workspace.data().supplierList;
    // The list is replaced whole on every reload, and the reload drops the balances with it.
    if (suppliers.constData() != m_suppliers.constData() || suppliers.size() != m_suppliers.size()) {
        // A reload hands over a whole new list, so the data pointer or the size changes; an
        // unchanged list shares its data with m_suppliers and skips this block. After a reload the
        // old balances are dropped, the photos are reread and the rows are set again.
        m_suppliers = suppliers;
        m_balances->reset();
        m_photos->reload();
        // The row lambda reads m_suppliers by position, so m_suppliers must be assigned before the
        // items are set.
        m_list->setItems(m_suppliers, partyListEntry<Supplier>, [this](qsizetype position) { return rowOf(position); });
        // For example, 12 suppliers give "12 pemasok terdaftar".
        m_list->pageHeader()->setSubtitle(QString::number(m_suppliers.size()) + QStringLiteral(" pemasok terdaftar"));
    }
    // The rights can change without the list changing, so the row-menu flag and the empty state's
    // action are set on every refresh. An empty action text leaves the empty state without a
    // button.
    const bool managing = m_workspace.canManageOperations();
    m_list->view()->delegate()->setHasRowMenu(managing);
    m_list->setEmptyStates(
        {QStringLiteral("Belum ada pemasok"), QStringLiteral("Tambahkan pemasok sebelum membuat pembelian."),
         managing ? QStringLiteral("Tambah pemasok") : QString()},
        {QStringLiteral("Pemasok tidak ditemukan"), QStringLiteral("Coba nama, nomor telepon, atau ID lain."),
         QString()});
    m_binding->refresh();
    // A hidden page does not ask for balances; showEvent asks for them when it is shown.
    if (isVisible())
        m_balances->request();
}

void SupplierPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_balances->request();
}

CollectionRow SupplierPage::rowOf(qsizetype position) const
{
    const Supplier& supplier = m_suppliers.at(position);
    // Balances are keyed by kind and id: supplier "SUP-1" is looked up as "SUPPLIER:SUP-1".
    const qint64 owed = m_balances->amount(QStringLiteral("SUPPLIER:") + supplier.id);
    CollectionRow row;
    row.title = supplier.name;
    row.avatarPhoto = m_photos->photoOf(supplier.id);
    row.avatarIcon = QStringLiteral("local_shipping");
    row.subtitle.append(QStringLiteral("ID: ") + shortPartyId(supplier.id));
    row.subtitleColumns = {QStringLiteral("ID")};
    const QString contacts = contactLine({supplier.phone, supplier.email, supplier.address});
    // The contacts line is left out when contactLine returns empty text.
    if (!contacts.isEmpty())
        row.subtitle.append(contacts);
    // Until the balances are loaded, a loading text stands in place of the debt line; once loaded,
    // the holder's local marker follows the amount.
    row.subtitle.append(m_balances->loaded()
                            ? QStringLiteral("Utang ke pemasok: ") + formatRupiah(owed) + m_balances->localMarker()
                            : QStringLiteral("Memuat saldo pemasok…"));
    // Eight cells in the list's column order; the first and the last are empty text, and the
    // balance cell shows a loading text until the balances arrive.
    row.cells = {QString(),
                 supplier.name,
                 shortPartyId(supplier.id),
                 cellText(supplier.phone),
                 cellText(supplier.email),
                 cellText(supplier.address),
                 m_balances->loaded() ? formatRupiah(owed) : QStringLiteral("Memuat…"),
                 QString()};
    // Tool tips are matched to columns by title: the ID, the address and the action column.
    row.cellToolTips =
        cellToolTips(listPage::kSuppliers, {{QStringLiteral("ID"), partyIdToolTip(supplier.id)},
                                            {QStringLiteral("Alamat"), addressToolTip(supplier.address)},
                                            {QStringLiteral("Aksi"), QStringLiteral("Aksi pemasok ") + supplier.name}});
    return row;
}

QMenu* SupplierPage::rowMenu(const QString& supplierId)
{
    // The page is the parent, but the menu is the caller's to show and delete.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("supplierRowMenu"));
    const auto found = std::find_if(m_suppliers.cbegin(), m_suppliers.cend(),
                                    [&supplierId](const Supplier& supplier) { return supplier.id == supplierId; });
    // An id that is not in the list yields an empty menu rather than null, so the caller can still
    // show and delete it.
    if (found == m_suppliers.cend())
        return menu;
    // The actions capture a copy, so they still hold the supplier if a refresh replaces
    // m_suppliers before they fire.
    const Supplier supplier = *found;
    menu->setToolTip(QStringLiteral("Aksi pemasok ") + supplier.name);
    QAction* edit = menu->addAction(tx(QStringLiteral("Ubah pemasok"), QStringLiteral("Edit supplier")));
    edit->setObjectName(QStringLiteral("editSupplier"));
    connect(edit, &QAction::triggered, this, [this, supplier] { openDialog(supplier); });
    QAction* archive = menu->addAction(tx(QStringLiteral("Arsipkan pemasok"), QStringLiteral("Archive supplier")));
    archive->setObjectName(QStringLiteral("archiveSupplier"));
    connect(archive, &QAction::triggered, this, [this, supplier] {
        runAction(QStringLiteral("archive a supplier"), archiveSupplier(m_workspace, m_shell, this, supplier));
    });
    return menu;
}

void SupplierPage::openDialog(std::optional<Supplier> existing)
{
    runAction(QStringLiteral("save a supplier"), runSupplierDialog(m_workspace, m_shell, this, std::move(existing)));
}

}  // namespace tessaly

#include "moc_supplier_page.cpp"
