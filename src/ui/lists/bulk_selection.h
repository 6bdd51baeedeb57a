#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tessaly {

// A bulk action of a master page: its code ("archive", "deactivate", "activate", "delete") and whether the
// signed-in user may start it.
struct BulkAction {
    QString code;
    bool enabled = false;

    friend bool operator==(const BulkAction&, const BulkAction&) = default;
};

// The page's bulk actions: users "deactivate", "activate" and "delete" for user managers; customers and branches
// "archive" for user managers; products and suppliers "archive" for operation managers; none elsewhere.
QList<BulkAction> bulkActions(const QString& page, bool canManageUsers, bool canManageOperations);
// The button text of an action in the interface language.
QString bulkActionLabel(const QString& code);

// "Pilih semua yang tampil · <k> dipilih", k counting every selected id, shown or not.
QString selectionCountText(qsizetype selectedCount);

// The select-all box: ticked when every visible id is selected, partly ticked when some are, empty when none is
// (or nothing is visible).
Qt::CheckState selectAllState(const QStringList& visibleIds, const QSet<QString>& selection);

// The selection after a press of the select-all box: without the visible ids when they were all selected, else with
// all of them. Selected ids that are not visible stay either way.
QSet<QString> selectionAfterSelectAll(const QStringList& visibleIds, QSet<QString> selection);

}  // namespace tessaly
