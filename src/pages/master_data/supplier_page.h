#pragma once

#include "domain/master_data.h"
#include "ui/lists/collection_model.h"

#include <QList>
#include <QWidget>

class QMenu;

namespace tessaly {

class MasterList;
class MasterListBinding;
class PartyBalanceHolder;
class PartyPhotoIndex;
class ShellActions;
class Workspace;

// The suppliers page: the active suppliers with contacts and what the shop still owes each, searchable and
// sortable, as list rows from 1250 pixels or as tiles. Anyone on the page may add a supplier from the header;
// editing and archiving (the row menu) are for operation managers.
class SupplierPage final : public QWidget {
    Q_OBJECT

public:
    SupplierPage(Workspace& workspace, ShellActions& shell, QWidget* parent = nullptr);

    MasterList* list() const { return m_list; }
    // The row menu of a supplier, as its button opens it; the caller owns it.
    QMenu* rowMenu(const QString& supplierId);
    CollectionRow rowOf(qsizetype position) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_shell;
    MasterList* m_list;
    MasterListBinding* m_binding;
    PartyBalanceHolder* m_balances;
    PartyPhotoIndex* m_photos;
    QList<Supplier> m_suppliers;

    void refresh();
    void openDialog(std::optional<Supplier> existing);
};

}  // namespace tessaly
