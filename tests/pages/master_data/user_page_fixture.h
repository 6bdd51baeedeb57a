#pragma once

#include "master_page_fixture.h"

#include <QPair>
#include <QPushButton>

#include <optional>

namespace tessaly {
class CashierDialog;
}

namespace tessaly::testing {

inline const QString kCashiers = QStringLiteral("/api/v1/admin/cashiers");

// The window's side of the users page: notices, reloads and the authorisations asked for, answered with `token`.
class UserShell final : public ShellActions {
public:
    explicit UserShell(Workspace& workspace) : m_workspace(workspace) {}

    void notify(const QString& text) override { notices.append(text); }
    void openPage(int) override {}
    QCoro::Task<> reload() override;
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description,
                                                                 Reconnect reconnect) override;

    QStringList notices;
    int reloads = 0;
    QList<QPair<QString, QString>> authorizations;
    std::optional<QString> token;

private:
    Workspace& m_workspace;
};

// The master page fixture with accounts of its own and the users page's shell.
struct UserFixture : MasterPageFixture {
    std::unique_ptr<UserShell> users;

    UserFixture();
    // Opens the workspace of the signed-in user and makes the shell.
    void start(const QString& userId, const QString& role, bool onServer = false, bool linked = false);
    // An account with the PIN 246810, stored as the account store stores it.
    void addAccount(const QString& id, const QString& role, bool active = true);
    Cashier listed(const QString& id) const;
    QString storedPin(const QString& id);
    qint64 audits(const QString& action);
    // The server at an address where nothing answers.
    void takeServerDown();

    CashierDialog* dialog();
    // Types into the dialog's field ("cashierName" or "cashierPin") as a user would.
    void type(const QString& field, const QString& text);
    // Presses the named button of an open question (<name>Confirm or <name>Cancel) once it is shown.
    void press(const QString& buttonName);
    QPushButton* shownButton(const QString& buttonName);
};

}  // namespace tessaly::testing
