/*
 * Holds the state-free rules behind a master page's bulk selection. These are which actions a page
 * offers and who may use them, their labels, and how the select-all box reads and changes a
 * selection. BulkSelectionBar calls these functions with the visible ids and the whole selection
 * each time.
 */
#include "ui/lists/bulk_selection.h"

#include "core/app_locale.h"
#include "ui/lists/list_pages.h"

namespace tessaly {

QList<BulkAction> bulkActions(const QString& page, bool canManageUsers, bool canManageOperations)
{
    if (page == listPage::kUsers)
        return {{QStringLiteral("deactivate"), canManageUsers},
                {QStringLiteral("activate"), canManageUsers},
                {QStringLiteral("delete"), canManageUsers}};
    // Customers and branches depend on canManageUsers, products and suppliers on
    // canManageOperations. An action is always listed and is only disabled when not allowed.
    if (page == listPage::kCustomers || page == listPage::kBranches)
        return {{QStringLiteral("archive"), canManageUsers}};
    if (page == listPage::kProducts || page == listPage::kSuppliers)
        return {{QStringLiteral("archive"), canManageOperations}};
    return {};
}

QString bulkActionLabel(const QString& code)
{
    if (code == QLatin1String("deactivate"))
        return tx(QStringLiteral("Nonaktifkan"), QStringLiteral("Deactivate"));
    if (code == QLatin1String("activate"))
        return tx(QStringLiteral("Aktifkan"), QStringLiteral("Activate"));
    if (code == QLatin1String("delete"))
        return tx(QStringLiteral("Hapus tanpa riwayat"), QStringLiteral("Delete without history"));
    // Any code not matched above, "archive" included, gets the archive label.
    return tx(QStringLiteral("Arsipkan"), QStringLiteral("Archive"));
}

QString selectionCountText(qsizetype selectedCount)
{
    return QStringLiteral("Pilih semua yang tampil \u00B7 %1 dipilih").arg(selectedCount);
}

Qt::CheckState selectAllState(const QStringList& visibleIds, const QSet<QString>& selection)
{
    qsizetype selectedVisible = 0;
    if (!selection.isEmpty()) {
        for (const QString& id : visibleIds)
            selectedVisible += selection.contains(id) ? 1 : 0;
    }
    // For example, visible a, b, c with a and x selected counts 1 and gives PartiallyChecked; no
    // visible ids count 0 and give Unchecked.
    if (selectedVisible == 0)
        return Qt::Unchecked;
    return selectedVisible == visibleIds.size() ? Qt::Checked : Qt::PartiallyChecked;
}

QSet<QString> selectionAfterSelectAll(const QStringList& visibleIds, QSet<QString> selection)
{
    // A partly ticked box selects every visible id rather than clearing them.
    if (selectAllState(visibleIds, selection) == Qt::Checked) {
        for (const QString& id : visibleIds)
            selection.remove(id);
    } else {
        for (const QString& id : visibleIds)
            selection.insert(id);
    }
    return selection;
}

}  // namespace tessaly
