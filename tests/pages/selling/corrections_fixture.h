#pragma once

#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "pages/selling/selling_context.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace tessaly::testing {

// The window's actions as the selling dialogs use them: notices recorded, the reason and the authorisation answered
// from the script, the sign-in prompt counted, reload reading the workspace again.
class ScriptedActions final : public ShellActions {
public:
    Workspace* workspace = nullptr;
    // When set, the reason and the authentication code are asked in the window's real dialogs over this widget;
    // a given code is answered with the scripted token.
    QWidget* dialogsOver = nullptr;
    QStringList notices;
    std::optional<QString> reason = QStringLiteral("Salah input kasir");
    std::optional<QString> token = QStringLiteral("token-1");
    QStringList reasonTitles;
    QStringList authorizations;
    int signInPrompts = 0;
    int reloads = 0;

    void notify(const QString& text) override { notices << text; }
    void openPage(int) override {}
    QCoro::Task<> reload() override;
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString title) override;
    QCoro::Task<> promptCloudSignIn() override;
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description,
                                                                 Reconnect reconnect) override;
};

// The sale the correction tests book.
inline const QString kSale = QStringLiteral("SALE-0001");

// A linked installation signed in on the fake server, a workspace of one user in BRANCH-001, and a window for the
// dialogs.
struct CorrectionsFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    ScriptedActions actions;
    QWidget window;

    explicit CorrectionsFixture(const QString& role);

    SellingContext context() { return SellingContext{workspace.get(), &actions, &window}; }

    void sql(const QString& statement, const QList<SqlValue>& arguments = {});
    QList<Row> query(const QString& statement, const QList<SqlValue>& arguments = {});
    // A sale of one product line per (product, quantity) at 10000 each, subtotal 20000 and total 18000 for two
    // units; sync status as given.
    void addSale(const QString& id, const QString& status, const QString& syncStatus, double quantity = 2,
                 double returned = 0);
    // The sale's history row as the reports page hands it over.
    Json historyRow(const QString& id);
    // The dialog of that object name over the window, once it is open.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return window.findChild<T*>(name);
    }
};

// Clicks the named button of the named dialog.
void press(CorrectionsFixture& f, const char* dialog, const char* button);

}  // namespace tessaly::testing
