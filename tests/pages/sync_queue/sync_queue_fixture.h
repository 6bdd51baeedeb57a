#pragma once

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "pages/sync_queue/sync_queue_model.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QDialog;
class QListView;
class QMenu;

namespace tessaly::testing {

// The window's side of the view: notices, opened pages, sign-in prompts and authorisations are recorded; reload
// reads the workspace again; every authorisation is refused.
class QueueActions final : public ShellActions {
public:
    Workspace* workspace = nullptr;
    QStringList notices;
    QList<int> openedPages;
    QStringList authorizations;
    int signInPrompts = 0;

    void notify(const QString& text) override { notices << text; }
    void openPage(int page) override { openedPages << page; }
    QCoro::Task<> reload() override;
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    QCoro::Task<> promptCloudSignIn() override;
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description,
                                                                 Reconnect reconnect) override;
};

// A linked installation on the fake server, the workspace of "USR-001" in BRANCH-001 with the role, signed in on
// the server or on this device only, and a window of 1366 × 768 for the view.
struct QueueFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    QueueActions actions;
    QWidget window;

    explicit QueueFixture(bool signedInOnServer = true, const QString& role = QStringLiteral("Pemilik"));
    ~QueueFixture();

    void sql(const QString& statement, const QList<SqlValue>& arguments = {});
    QList<Row> query(const QString& statement, const QList<SqlValue>& arguments = {});
    // A pending outbox row written `minutesAgo` before the clock's time.
    void addOutboxRow(const QString& id, const QString& endpoint = QStringLiteral("/api/v1/sync/sales"),
                      int minutesAgo = 0, qint64 attempts = 0, const std::optional<QString>& error = std::nullopt);
    void addClosing(const QString& id, const QString& error = {});
    // A sale voided here whose void the server has not confirmed.
    void addVoidedSale(const QString& id);

    // Opens the view and returns it once shown.
    QDialog* open();
    // The view while it is open, else null.
    QDialog* view() const;
    // The shown dialog of that name over the window, else null.
    QDialog* dialog(const QString& name) const;
    QListView* list() const;
    SyncQueueModel* model() const;
    int rowOf(const QString& transactionId) const;
    QStringList titles() const;
    // Presses the line's action: the closing's button, or the menu button, returning the menu.
    QMenu* pressAction(const QString& transactionId);
    // The menu's items as "<object name>" or "<object name> (disabled)".
    static QStringList items(QMenu* menu);
    static void choose(QMenu* menu, const QString& item);
    void pressButton(QDialog* dialog, const QString& button);
};

}  // namespace tessaly::testing
