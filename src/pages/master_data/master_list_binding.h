#pragma once

#include "ui/lists/bulk_selection.h"

#include <QList>
#include <QObject>

namespace tessaly {

class MasterList;
class ShellActions;
class Workspace;

// Keeps a master list in step with the workspace: the signed-in user's list mode and sort for the list's page,
// the page's selection and its bulk actions (run over the list's window). The page calls refresh() whenever the
// workspace has changed; the user's choices on the list are stored at once.
class MasterListBinding final : public QObject {
    Q_OBJECT

public:
    MasterListBinding(MasterList* list, Workspace& workspace, ShellActions& shell);

    void refresh();

private:
    MasterList* m_list;
    Workspace& m_workspace;
    ShellActions& m_shell;
    QList<BulkAction> m_actions;
};

}  // namespace tessaly
