#pragma once

#include "domain/master_data.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;

namespace tessaly {

struct CollectionRow;
class MasterList;
class ShellActions;
class Workspace;

// The entries of a user row's menu, in their order.
enum class UserRowAction { Edit, ToggleStatus, Delete };
// Edit always; the status change unless it is the signed-in user's own account; the deletion besides only for an
// account whose role is not pemilik and that has no history.
QList<UserRowAction> userRowActions(const Cashier& account, const QString& signedInUserId, bool hasHistory);

// Page 3, users and roles: the header with the template and import buttons, the note on the roles, the search,
// sort and view controls, the bulk selection bar and the rows of every account (list rows with their columns from
// 1250 pixels, else tiles whose chip and menu move below them when narrower than 600 pixels). A row asks whether
// its account has history when it is first drawn; the answers and photos are kept until the user list is loaded
// again.
class UsersPage final : public QWidget {
    Q_OBJECT

public:
    UsersPage(Workspace& workspace, ShellActions& shell, QWidget* parent = nullptr);

    MasterList* list() const { return m_list; }
    // How many history questions the rows have asked since the last load of the user list.
    int historyQuestionCount() const { return m_historyAsked.size(); }
    // Opens the row menu of the account at the position; returns once it is shown.
    QCoro::Task<> showRowMenu(QString accountId, QPoint globalPosition);

private:
    Workspace& m_workspace;
    ShellActions& m_shell;
    MasterList* m_list;
    QLabel* m_note;
    // The user list the rows were made from; a load replaces it with a new one.
    const Cashier* m_shownUsers = nullptr;
    QList<Cashier> m_users;
    QHash<QString, bool> m_history;
    QSet<QString> m_historyAsked;
    QHash<QString, QString> m_photoFiles;
    QSet<QString> m_photoAsked;
    // Counted up at every load of the user list, so that answers to an earlier one are dropped.
    int m_generation = 0;

    void refresh();
    void showUsers();
    CollectionRow rowOf(const Cashier& account);
    QCoro::Task<bool> historyOf(QString accountId);
    QCoro::Task<> askHistory(QString accountId);
    QCoro::Task<> lookUpPhoto(QString accountId);
    const Cashier* account(const QString& id) const;
};

}  // namespace tessaly
