/*
 * Connects one MasterList to the workspace in both directions. The constructor forwards each user
 * choice on the list (mode, sort, selection changes and bulk actions) straight into the workspace
 * under the list's page. refresh copies the workspace's state for that page back into the list.
 * The binding is parented to the list, so the binding and its connections end with the list.
 */
#include "pages/master_data/master_list_binding.h"

#include "core/async.h"
#include "pages/master_data/bulk_action.h"
#include "ui/lists/bulk_selection.h"
#include "ui/lists/bulk_selection_bar.h"
#include "ui/lists/master_list.h"
#include "workspace/workspace.h"

namespace tessaly {

MasterListBinding::MasterListBinding(MasterList* list, Workspace& workspace, ShellActions& shell)
    : QObject(list), m_list(list), m_workspace(workspace), m_shell(shell)
{
    // The page is read once, and every handler stores under this key, even if the list's page
    // changes later.
    const QString page = list->page();
    connect(list, &MasterList::listModeChosen, this,
            [this, page](bool listMode) { m_workspace.setListView(page, listMode); });
    connect(list, &MasterList::sortChosen, this,
            [this, page](const QString& sortCode) { m_workspace.setListSort(page, sortCode); });
    connect(list, &MasterList::selectionToggled, this, [this, page](const QString& itemId, bool selected) {
        m_workspace.toggleSelection(page, itemId, selected);
    });
    connect(list, &MasterList::selectionReplaced, this, [this, page](const QSet<QString>& selection) {
        // Replacing the selection writes the whole set in one update, instead of one toggle per
        // item.
        m_workspace.update([&](WorkspaceData& data) { data.selections[page] = selection; });
    });
    connect(list, &MasterList::clearSelectionRequested, this,
            [this, page] { m_workspace.update([&](WorkspaceData& data) { data.selections[page].clear(); }); });
    connect(list, &MasterList::bulkActionRequested, this, [this, page](const QString& action) {
        // The list's current window, looked up at click time, is where the bulk action's dialogs
        // open.
        runAction(QStringLiteral("run a bulk action"),
                  runBulkAction(m_workspace, m_shell, m_list->window(), page, action));
    });
}

void MasterListBinding::refresh()
{
    const QString page = m_list->page();
    m_list->setListMode(m_workspace.showsListView(page));
    m_list->setSortCode(m_workspace.listSort(page));
    m_list->setSelection(m_workspace.selection(page));
    m_list->setLoading(m_workspace.data().listsLoading.contains(page));
    // The available actions are recomputed from the page and both rights on every refresh; the
    // comparison with m_actions below decides whether the bar is touched.
    const QList<BulkAction> actions =
        bulkActions(page, m_workspace.canManageUsers(), m_workspace.canManageOperations());
    // The bar remakes its buttons: only when the rights changed, never under a button's own click.
    if (BulkSelectionBar* bar = m_list->bulkBar(); bar && actions != m_actions) {
        m_actions = actions;
        bar->setActions(actions);
    }
}

}  // namespace tessaly

#include "moc_master_list_binding.cpp"
