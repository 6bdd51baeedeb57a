/*
 * Builds the users page on a shared MasterList and keeps it in step with the workspace. Each list
 * signal is forwarded either to a workspace setting or to a coroutine started through runAction,
 * and Workspace::changed calls refresh. refresh rebuilds the rows only when the workspace holds a
 * different user list; a rebuild also drops the cached history answers and photos and bumps a
 * generation counter. Rows are made by rowOf, which starts a history question and a photo look-up
 * the first time each account's row is made. Answers belonging to an earlier generation, or
 * arriving after the page is gone, are discarded.
 */
#include "pages/master_data/users_page.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/account_store.h"
#include "pages/master_data/bulk_action.h"
#include "pages/master_data/master_import.h"
#include "pages/master_data/master_row_text.h"
#include "pages/master_data/user_account_actions.h"
#include "pages/master_data/user_import.h"
#include "ui/lists/bulk_selection.h"
#include "ui/lists/collection_delegate.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/master_list.h"
#include "ui/lists/page_header.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int kNarrowTileWidth = 600;

QString statusText(const Cashier& account)
{
    return account.active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif");
}

QString subtitleText(qsizetype count)
{
    return QStringLiteral("%1 pengguna · PIN digunakan untuk masuk ke terminal").arg(count);
}

}  // namespace

// The appends fix the menu's order. The early return gives the signed-in account only Edit, so
// nobody can switch off or delete their own account from this menu.
QList<UserRowAction> userRowActions(const Cashier& account, const QString& signedInUserId, bool hasHistory)
{
    QList<UserRowAction> actions{UserRowAction::Edit};
    if (account.id == signedInUserId)
        return actions;
    actions.append(UserRowAction::ToggleStatus);
    if (account.role.toLower() != QLatin1String("pemilik") && !hasHistory)
        actions.append(UserRowAction::Delete);
    return actions;
}

UsersPage::UsersPage(Workspace& workspace, ShellActions& shell, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_shell(shell)
{
    setObjectName(QStringLiteral("usersPage"));
    MasterListSetup setup;
    setup.page = listPage::kUsers;
    setup.title = QStringLiteral("Pengguna & Hak Akses");
    setup.subtitle = subtitleText(workspace.data().userList.size());
    setup.searchHint = QStringLiteral("Cari nama, ID, atau peran pengguna");
    // The rights test goes in as a lambda, leaving excelImportActions to evaluate it. bulkActions,
    // by contrast, gets both rights as values taken at construction.
    setup.extraActions = {excelImportActions(
        workspace, shell, listPage::kUsers, [&workspace] { return workspace.canManageUsers(); },
        [this] { return importUsersExcel(m_workspace, m_shell, window()); })};
    setup.bulkActions = bulkActions(listPage::kUsers, workspace.canManageUsers(), workspace.canManageOperations());
    m_list = new MasterList(std::move(setup));
    m_list->view()->delegate()->setNarrowTileWidth(kNarrowTileWidth);

    m_note =
        new QLabel(QStringLiteral("Peran tersedia: Pemilik, Admin, Supervisor, Kasir, Gudang, Akuntansi. Hak "
                                  "akses diatur saat menambah atau mengubah pengguna."));
    m_note->setObjectName(QStringLiteral("usersRoleNote"));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->insertBelowHeader(m_note);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);

    const QString page = listPage::kUsers;
    connect(m_list, &MasterList::addRequested, this,
            [this] { runAction(QStringLiteral("add a user"), cashierDialog(m_workspace, m_shell, window())); });
    connect(m_list, &MasterList::listModeChosen, this,
            [this, page](bool listMode) { m_workspace.setListView(page, listMode); });
    connect(m_list, &MasterList::sortChosen, this,
            [this, page](const QString& code) { m_workspace.setListSort(page, code); });
    connect(m_list, &MasterList::selectionToggled, this,
            [this, page](const QString& id, bool selected) { m_workspace.toggleSelection(page, id, selected); });
    connect(m_list, &MasterList::selectionReplaced, this, [this, page](const QSet<QString>& selection) {
        m_workspace.update([&](WorkspaceData& data) { data.selections[page] = selection; });
    });
    connect(m_list, &MasterList::clearSelectionRequested, this,
            [this, page] { m_workspace.update([&](WorkspaceData& data) { data.selections[page].clear(); }); });
    connect(m_list, &MasterList::bulkActionRequested, this, [this, page](const QString& action) {
        runAction(QStringLiteral("run a bulk action"), runBulkAction(m_workspace, m_shell, window(), page, action));
    });
    connect(m_list, &MasterList::rowMenuRequested, this, [this](const QString& id, const QPoint& position) {
        runAction(QStringLiteral("open a user's menu"), showRowMenu(id, position));
    });
    // Only the photo cell reacts to a click. The preview gets whatever file the look-up has stored
    // so far, or an empty path before then.
    connect(m_list, &MasterList::rowPartClicked, this, [this](const QString& id, const QString& part) {
        if (part == QLatin1String("Foto"))
            showPhotoPreview(this, m_photoFiles.value(id), QStringLiteral("Foto pengguna"));
    });
    // refresh is also called once directly, because no change signal has fired yet for the data
    // already loaded.
    connect(&workspace, &Workspace::changed, this, &UsersPage::refresh);
    refresh();
}

void UsersPage::refresh()
{
    const WorkspaceData& data = m_workspace.data();
    const QString page = listPage::kUsers;
    // The list's data pointer is compared rather than its contents, so a load that puts a new list
    // in place triggers a rebuild. Other workspace changes only re-apply the settings below.
    if (data.userList.constData() != m_shownUsers || data.userList.size() != m_users.size())
        showUsers();
    m_list->view()->delegate()->setHasRowMenu(m_workspace.canManageUsers());
    m_list->setListMode(m_workspace.showsListView(page));
    m_list->setSortCode(m_workspace.listSort(page));
    m_list->setSelection(data.selections.value(page));
    m_list->setLoading(data.listsLoading.contains(page));
}

void UsersPage::showUsers()
{
    // The page keeps its own copy of the list, so the row positions and the account pointers below
    // stay tied to the list the rows were made from.
    m_users = m_workspace.data().userList;
    m_shownUsers = m_workspace.data().userList.constData();
    // Bumping the generation makes every history or photo answer still pending for the old list be
    // dropped when it arrives.
    ++m_generation;
    m_history.clear();
    m_historyAsked.clear();
    m_photoFiles.clear();
    m_photoAsked.clear();
    m_list->pageHeader()->setSubtitle(subtitleText(m_users.size()));
    // The first lambda gives the searchable text of an account: its id, name and role. The second
    // builds a row from a position in m_users.
    m_list->setItems(
        m_users,
        [](const Cashier& account) {
            return listEntry(account.id, account.name, {account.id, account.name, account.role});
        },
        [this](qsizetype position) { return rowOf(m_users.at(position)); });
}

CollectionRow UsersPage::rowOf(const Cashier& account)
{
    // askHistory and lookUpPhoto record the id before their first await, so making the same row
    // again before the answer arrives does not ask twice.
    if (!m_historyAsked.contains(account.id))
        runAction(QStringLiteral("ask for a user's history"), askHistory(account.id));
    if (!m_photoAsked.contains(account.id))
        runAction(QStringLiteral("look up a user's photo"), lookUpPhoto(account.id));
    CollectionRow row;
    row.title = account.name;
    row.subtitle = {account.id + QStringLiteral(" · ") + account.role};
    row.cells = {QString(), account.name, account.id, account.role, statusText(account), QString()};
    row.cellToolTips =
        cellToolTips(listPage::kUsers, {{QStringLiteral("Aksi"), QStringLiteral("Aksi pengguna ") + account.name}});
    row.badge = statusText(account);
    row.avatarIcon = QStringLiteral("person");
    row.avatarPhoto = m_photoFiles.value(account.id);
    return row;
}

// An answer is kept only if the page still exists and no reload happened meanwhile. For example, a
// question asked in generation 4 whose answer arrives in generation 5 is dropped; the cleared
// m_historyAsked then lets the new row ask again.
QCoro::Task<> UsersPage::askHistory(QString accountId)
{
    m_historyAsked.insert(accountId);
    const QPointer<UsersPage> self(this);
    const int generation = m_generation;
    AccountStore accounts(m_workspace.database());
    auto asking = accounts.cashierHasHistory(accountId);
    const bool hasHistory = co_await std::move(asking);
    if (self && generation == m_generation)
        m_history.insert(accountId, hasHistory);
}

// Asks only when no answer is stored yet. If the answer was dropped by a reload, QHash::value
// falls back to false. false is also returned when the page is gone, and in that case m_history is
// never touched.
QCoro::Task<bool> UsersPage::historyOf(QString accountId)
{
    const QPointer<UsersPage> self(this);
    if (!m_history.contains(accountId)) {
        auto asking = askHistory(accountId);
        co_await std::move(asking);
    }
    co_return self&& m_history.value(accountId);
}

// A failed look-up or a dropped answer leaves the avatar without a photo. A found file is stored,
// and the list's viewport is repainted.
QCoro::Task<> UsersPage::lookUpPhoto(QString accountId)
{
    m_photoAsked.insert(accountId);
    const QPointer<UsersPage> self(this);
    const int generation = m_generation;
    auto lookingUp = m_workspace.userPhoto(accountId);
    const std::optional<QString> file = co_await std::move(lookingUp);
    if (!self || generation != m_generation || !file)
        co_return;
    m_photoFiles.insert(accountId, *file);
    m_list->view()->viewport()->update();
}

// Returns a pointer into m_users, valid only until showUsers replaces the list. That is why
// showRowMenu looks the account up again after its await.
const Cashier* UsersPage::account(const QString& id) const
{
    for (const Cashier& each : m_users) {
        if (each.id == id)
            return &each;
    }
    return nullptr;
}

QCoro::Task<> UsersPage::showRowMenu(QString accountId, QPoint globalPosition)
{
    // This first check only rejects unknown ids and missing rights before waiting. After the await
    // the account is looked up again, because a reload may have replaced m_users.
    if (!m_workspace.canManageUsers() || !account(accountId))
        co_return;
    const QPointer<UsersPage> self(this);
    auto asking = historyOf(accountId);
    const bool hasHistory = co_await std::move(asking);
    const Cashier* found = self ? account(accountId) : nullptr;
    if (!found)
        co_return;
    // The account is copied so that each menu entry's lambda keeps the account as it was when the
    // menu opened.
    const Cashier chosen = *found;
    // The menu is parented to the page and deletes itself when closed. popup does not block, so
    // the coroutine ends as soon as the menu is shown.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("userRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTip(QStringLiteral("Aksi pengguna ") + chosen.name);
    for (const UserRowAction action : userRowActions(chosen, m_workspace.data().signedInUserId, hasHistory)) {
        switch (action) {
            case UserRowAction::Edit:
                menu->addAction(tx(QStringLiteral("Ubah pengguna"), QStringLiteral("Edit User")), this, [this, chosen] {
                    runAction(QStringLiteral("edit a user"), cashierDialog(m_workspace, m_shell, window(), chosen));
                });
                break;
            case UserRowAction::ToggleStatus:
                menu->addAction(
                    chosen.active ? QStringLiteral("Nonaktifkan pengguna") : QStringLiteral("Aktifkan pengguna"), this,
                    [this, chosen] {
                        runAction(QStringLiteral("change a user's status"),
                                  toggleCashierStatus(m_workspace, m_shell, window(), chosen));
                    });
                break;
            case UserRowAction::Delete:
                menu->addAction(
                    tx(QStringLiteral("Hapus akun tanpa riwayat"), QStringLiteral("Delete Account Without History")),
                    this, [this, chosen] {
                        runAction(QStringLiteral("delete a user"),
                                  deleteUnusedCashier(m_workspace, m_shell, window(), chosen));
                    });
                break;
        }
    }
    menu->popup(globalPosition);
}

}  // namespace tessaly

#include "moc_users_page.cpp"
