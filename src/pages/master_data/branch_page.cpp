/*
 * Shows the branches in a MasterList, with two tool buttons above the count line that open the
 * stock variance and stock transfer screens. refresh runs at construction and on each
 * Workspace::changed: it rebuilds the rows only when the workspace's branch list no longer shares
 * data or size with the held copy, then updates the buttons' rights and the list binding. rowOf
 * turns a branch into a row or tile. Tile buttons and row menu entries both look the branch up by
 * id in m_branches and lead to openDialog or archiveBranch.
 */
#include "pages/master_data/branch_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/branch_store.h"
#include "pages/master_data/branch_dialog.h"
#include "pages/master_data/branch_time_zones.h"
#include "pages/master_data/master_list_binding.h"
#include "pages/master_data/master_row_text.h"
#include "pages/purchasing_stock/inventory_variances.h"
#include "pages/purchasing_stock/stock_transfers.h"
#include "ui/icons/icon.h"
#include "ui/lists/collection_delegate.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/master_list.h"
#include "ui/lists/page_header.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

// The names under which a tile reports a click on its buttons.
constexpr const char* kEditPart = "edit";
constexpr const char* kArchivePart = "archive";

// The main branch is offered no archive action, neither on tiles nor in the row menu.
bool isMainBranch(const Branch& branch)
{
    return branch.id == QLatin1String(BranchStore::kMainBranchId);
}

}  // namespace

BranchPage::BranchPage(Workspace& workspace, ShellActions& shell, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_shell(shell)
{
    setObjectName(QStringLiteral("branchPage"));
    MasterListSetup setup;
    setup.page = listPage::kBranches;
    setup.title = QStringLiteral("Manajemen Cabang");
    // Three lines fit the most rowOf appends to a subtitle: code, address and zone label.
    setup.subtitleLines = 3;
    m_list = new MasterList(setup);
    m_list->view()->delegate()->setHasRowMenu(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    auto* tools = new QWidget;
    tools->setObjectName(QStringLiteral("branchStockTools"));
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(theme::kGrid);
    toolRow->addStretch();
    // Both buttons start without text; retranslate fills it in and refills it on each language
    // change.
    m_variances = new QPushButton(iconNamed(QStringLiteral("fact_check"), theme::kPrimary), QString());
    m_variances->setObjectName(QStringLiteral("stockVarianceButton"));
    m_transfers = new QPushButton(iconNamed(QStringLiteral("swap_horiz"), theme::kPrimary), QString());
    m_transfers->setObjectName(QStringLiteral("stockTransferButton"));
    for (QPushButton* button : {m_variances, m_transfers}) {
        theme::setRole(button, "outlined");
        toolRow->addWidget(button);
    }
    m_list->insertAboveCountLine(tools);
    connect(m_variances, &QPushButton::clicked, this, [this] {
        runAction(QStringLiteral("open the stock variances"), showInventoryVariances(m_workspace, m_shell, window()));
    });
    connect(m_transfers, &QPushButton::clicked, this, [this] {
        runAction(QStringLiteral("open the stock transfers"), showStockTransfers(m_workspace, m_shell, window()));
    });

    // The binding, the buttons and the list must all exist before the calls below, because
    // retranslate and refresh use them.
    m_binding = new MasterListBinding(m_list, workspace, shell);
    connect(m_list, &MasterList::addRequested, this, [this] { openDialog(std::nullopt); });
    connect(m_list, &MasterList::rowMenuRequested, this, [this](const QString& id, const QPoint& position) {
        QMenu* menu = rowMenu(id);
        // The menu deletes itself once closed, since popup returns at once and nothing else keeps
        // it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(position);
    });
    connect(m_list, &MasterList::rowPartClicked, this, &BranchPage::openPart);
    connect(&workspace, &Workspace::changed, this, &BranchPage::refresh);
    retranslate();
    refresh();
}

void BranchPage::refresh()
{
    const QList<Branch>& branches = m_workspace.data().branchList;
    // Copying a QList shares its data, so an unchanged workspace list has the same data pointer
    // and size and skips the rebuild.
    if (branches.constData() != m_branches.constData() || branches.size() != m_branches.size()) {
        m_branches = branches;
        // The list keeps only id and name per entry; full rows come from rowOf on demand by
        // position.
        m_list->setItems(
            m_branches, [](const Branch& branch) { return listEntry(branch.id, branch.name, {}); },
            [this](qsizetype position) { return rowOf(position); });
        // Three branches give "3 lokasi · transaksi dipisahkan per cabang".
        m_list->pageHeader()->setSubtitle(QString::number(m_branches.size()) +
                                          QStringLiteral(" lokasi · transaksi dipisahkan per cabang"));
    }
    // The tool buttons follow the operations right on every refresh, even when the rows stay the
    // same.
    const bool managing = m_workspace.canManageOperations();
    m_variances->setEnabled(managing);
    m_transfers->setEnabled(managing);
    m_binding->refresh();
}

CollectionRow BranchPage::rowOf(qsizetype position) const
{
    // position must lie within m_branches, which rowOf indexes directly.
    const Branch& branch = m_branches.at(position);
    CollectionRow row;
    row.title = branch.name;
    row.avatarIcon = QStringLiteral("store");
    // A photo shows only when its file exists on this computer; otherwise the store icon stays.
    if (!branch.imageUrl.isEmpty() && QFileInfo::exists(branch.imageUrl))
        row.avatarPhoto = branch.imageUrl;
    row.subtitle.append(branch.id);
    if (!branch.address.isEmpty())
        row.subtitle.append(branch.address);
    row.subtitle.append(branchTimeZoneLabel(branch.timeZone));
    // Cells in column order, the first and last left empty.
    row.cells = {QString(),
                 branch.name,
                 branch.id,
                 cellText(branch.address),
                 cellText(branch.phone),
                 branch.active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif"),
                 QString()};
    row.cellToolTips =
        cellToolTips(listPage::kBranches, {{QStringLiteral("Alamat"), addressToolTip(branch.address)},
                                           {QStringLiteral("Aksi"), QStringLiteral("Aksi cabang ") + branch.name}});
    // Tiles carry their own buttons instead of the row menu, for every user: the operations check the rights.
    row.tileActions.append({QString::fromLatin1(kEditPart), QStringLiteral("edit"),
                            tx(QStringLiteral("Ubah cabang"), QStringLiteral("Edit Branch"))});
    if (!isMainBranch(branch))
        row.tileActions.append(
            {QString::fromLatin1(kArchivePart), QStringLiteral("archive"), QStringLiteral("Arsipkan cabang")});
    return row;
}

void BranchPage::openPart(const QString& branchId, const QString& part)
{
    // An id not in m_branches, as from a list that has since changed, is ignored.
    const auto found = std::find_if(m_branches.cbegin(), m_branches.cend(),
                                    [&branchId](const Branch& branch) { return branch.id == branchId; });
    if (found == m_branches.cend())
        return;
    // A copy, so the dialog or archive keeps its branch even if refresh replaces m_branches
    // meanwhile.
    const Branch branch = *found;
    // "Foto" is the part name of a click on the row's photo.
    if (part == QLatin1String("Foto"))
        showPhotoPreview(this, branch.imageUrl, QStringLiteral("Foto ") + branch.name);
    else if (part == QLatin1String(kEditPart))
        openDialog(branch);
    else if (part == QLatin1String(kArchivePart))
        runAction(QStringLiteral("archive a branch"), archiveBranch(m_workspace, m_shell, this, branch));
}

QMenu* BranchPage::rowMenu(const QString& branchId)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("branchRowMenu"));
    const auto found = std::find_if(m_branches.cbegin(), m_branches.cend(),
                                    [&branchId](const Branch& branch) { return branch.id == branchId; });
    if (found == m_branches.cend())
        return menu;
    const Branch branch = *found;
    menu->setToolTip(QStringLiteral("Aksi cabang ") + branch.name);
    QAction* edit = menu->addAction(tx(QStringLiteral("Ubah cabang"), QStringLiteral("Edit Branch")));
    edit->setObjectName(QStringLiteral("editBranch"));
    // The branch is captured by value so the action still works after m_branches is replaced.
    connect(edit, &QAction::triggered, this, [this, branch] { openDialog(branch); });
    if (!isMainBranch(branch)) {
        QAction* archive = menu->addAction(tx(QStringLiteral("Arsipkan cabang"), QStringLiteral("Archive Branch")));
        archive->setObjectName(QStringLiteral("archiveBranch"));
        connect(archive, &QAction::triggered, this, [this, branch] {
            runAction(QStringLiteral("archive a branch"), archiveBranch(m_workspace, m_shell, this, branch));
        });
    }
    return menu;
}

void BranchPage::openDialog(std::optional<Branch> existing)
{
    runAction(QStringLiteral("save a branch"), runBranchDialog(m_workspace, m_shell, this, std::move(existing)));
}

void BranchPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // The base handler runs after retranslating, for every event type.
    QWidget::changeEvent(event);
}

void BranchPage::retranslate()
{
    m_variances->setText(tx(QStringLiteral("Selisih Stok"), QStringLiteral("Stock Variance")));
    m_transfers->setText(tx(QStringLiteral("Transfer Stok"), QStringLiteral("Transfer Stock")));
}

}  // namespace tessaly

#include "moc_branch_page.cpp"
