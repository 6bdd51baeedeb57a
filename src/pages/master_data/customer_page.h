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

// The customers page: the active customers with contacts, what each still owes the shop and their loyalty
// points, searchable and sortable, as list rows from 1250 pixels or as tiles; adding, editing and, for owners and
// administrators, archiving. The balances are asked for once while the page is shown and kept until the next
// reload.
class CustomerPage final : public QWidget {
    Q_OBJECT

public:
    CustomerPage(Workspace& workspace, ShellActions& shell, QWidget* parent = nullptr);

    MasterList* list() const { return m_list; }
    // The row menu of a customer, as its button opens it; the caller owns it.
    QMenu* rowMenu(const QString& customerId);
    // What the row of the customer at that position of the page's list shows.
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
    QList<Customer> m_customers;

    void refresh();
    void openDialog(std::optional<Customer> existing);
};

}  // namespace tessaly
