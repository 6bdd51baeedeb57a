/*
 * Helpers shared by the users-page tests. UserShell stands in for the window: it counts reloads
 * (each one reloads the workspace), records every authorisation request and answers it with its
 * preset token. UserFixture builds on the master page fixture. start opens the workspace and only
 * then makes the shell, which keeps a reference to it. The other helpers store accounts through
 * AccountStore, read PINs and audit counts back with SQL, and drive the cashier dialog and
 * question buttons the way a user would.
 */
#include "user_page_fixture.h"

#include "data/database/account_store.h"
#include "data/database/settings_store.h"
#include "pages/master_data/cashier_dialog.h"
#include "support/await_task.h"
#include "support/eventually.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace tessaly::testing {

QCoro::Task<> UserShell::reload()
{
    // Counted on entry, before the workspace reloads, so tests can count reloads.
    ++reloads;
    co_await m_workspace.load();
}

QCoro::Task<std::optional<QString>> UserShell::authorizeSensitiveAction(QString action, QString description, Reconnect)
{
    // Only action and description are recorded; reconnect is not used, and the answer is whatever
    // token a test has set, empty by default.
    authorizations.append({action, description});
    co_return token;
}

UserFixture::UserFixture()
{
    // The window is shown up front because dialog() and shownButton() only accept visible widgets.
    window.show();
}

void UserFixture::start(const QString& userId, const QString& role, bool onServer, bool linked)
{
    open(userId, role, onServer, linked);
    // Must follow open(), since the shell holds a reference to the workspace it creates.
    users = std::make_unique<UserShell>(*workspace);
}

void UserFixture::addAccount(const QString& id, const QString& role, bool active)
{
    AccountStore accounts(database);
    // Goes through saveCashier, so the PIN is stored the same way the application stores it.
    awaitTask(accounts.saveCashier({id, QStringLiteral("Akun ") + id, QStringLiteral("246810"), role, active}));
}

Cashier UserFixture::listed(const QString& id) const
{
    const QList<Cashier>& accounts = workspace->data().userList;
    const auto found =
        std::find_if(accounts.cbegin(), accounts.cend(), [&id](const Cashier& account) { return account.id == id; });
    Q_ASSERT(found != accounts.cend());
    return *found;
}

QString UserFixture::storedPin(const QString& id)
{
    // Expects the id to exist; first() is taken without a check.
    return rows(QStringLiteral("SELECT pin FROM cashiers WHERE id = ?"), {id}).first().text(QStringLiteral("pin"));
}

qint64 UserFixture::audits(const QString& action)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?"), {action});
}

void UserFixture::takeServerDown()
{
    SettingsStore settings(database);
    // Port 1 on the loopback address, where no server answers.
    awaitTask(settings.saveServerUrl(QStringLiteral("https://127.0.0.1:1")));
}

CashierDialog* UserFixture::dialog()
{
    // A closed dialog lingers until its deferred deletion; the open one is the one shown.
    for (CashierDialog* each : window.findChildren<CashierDialog*>()) {
        if (each->isVisible())
            return each;
    }
    return nullptr;
}

void UserFixture::type(const QString& field, const QString& text)
{
    // The field name belongs to a wrapper widget, and the line edit inside it is the one typed
    // into; a dialog must be open.
    auto* input = dialog()->findChild<QWidget*>(field)->findChild<QLineEdit*>();
    input->selectAll();
    // Selecting all and then pressing Backspace clears any text already there before typing.
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}

QPushButton* UserFixture::shownButton(const QString& buttonName)
{
    for (QPushButton* each : window.findChildren<QPushButton*>(buttonName)) {
        if (each->isVisible())
            return each;
    }
    return nullptr;
}

void UserFixture::press(const QString& buttonName)
{
    // A question may come only after an answer of the server.
    EVENTUALLY_VERIFY(shownButton(buttonName));
    // Looked up again after the wait, which only confirms that the button is visible.
    shownButton(buttonName)->click();
}

}  // namespace tessaly::testing
