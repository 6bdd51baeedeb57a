#pragma once

#include "domain/master_data.h"
#include "ui/lists/collection_model.h"

#include <QList>
#include <QWidget>

class QMenu;
class QPushButton;

namespace tessaly {

class MasterList;
class MasterListBinding;
class ShellActions;
class Workspace;

// The branches page ("Manajemen Cabang"): every active branch with its code, address, phone, time zone and photo,
// as list rows from 1250 pixels or as tiles, sortable and without a search; adding, editing and archiving (never the
// main branch) for owners and administrators, and the entries to the stock variances and transfers.
class BranchPage final : public QWidget {
    Q_OBJECT

public:
    BranchPage(Workspace& workspace, ShellActions& shell, QWidget* parent = nullptr);

    MasterList* list() const { return m_list; }
    QPushButton* varianceButton() const { return m_variances; }
    QPushButton* transferButton() const { return m_transfers; }
    // The row menu of a branch, as its button opens it; the caller owns it.
    QMenu* rowMenu(const QString& branchId);
    CollectionRow rowOf(qsizetype position) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    Workspace& m_workspace;
    ShellActions& m_shell;
    MasterList* m_list;
    MasterListBinding* m_binding;
    QPushButton* m_variances;
    QPushButton* m_transfers;
    QList<Branch> m_branches;

    void refresh();
    void retranslate();
    void openDialog(std::optional<Branch> existing);
    // A click on a part of a branch's row: its photo, or a tile's edit or archive button.
    void openPart(const QString& branchId, const QString& part);
};

}  // namespace tessaly
