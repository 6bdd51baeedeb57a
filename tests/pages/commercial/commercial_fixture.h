#pragma once

#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QDialog;
class QLineEdit;
class QListView;

namespace tessaly {
class CommercialManagementPage;
struct CommercialCard;
}  // namespace tessaly

namespace tessaly::testing {

inline const QString kLoyaltyPath = QStringLiteral("/api/v1/commercial/loyalty/accounts");
inline const QString kBatchesPath = QStringLiteral("/api/v1/commercial/inventory-batches");

// The local day `days` after the clock's (year-month-day).
QString dayFromNow(const FakeClock& clock, int days);

// Records the notices as the page gives them, and the actions it asked to authorise, which get `token`.
class CommercialActions final : public ShellActions {
public:
    QStringList notices;
    QStringList authorizations;
    std::optional<QString> token = QStringLiteral("TOKEN-1");

    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description,
                                                                 Reconnect) override
    {
        authorizations << action + QStringLiteral(": ") + description;
        co_return token;
    }

    void notify(const QString& text) override { notices << text; }
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
};

// A linked installation on the fake server, signed in there as "USR-001" with the role, one branch and two
// products, and a window of 1366 × 768 that shows the page once made. Every read of the page is scripted empty
// until a test scripts it otherwise.
struct CommercialFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    CommercialActions actions;
    QWidget window;
    CommercialManagementPage* page = nullptr;

    explicit CommercialFixture(const QString& role = QStringLiteral("pemilik"));
    ~CommercialFixture();

    static QByteArray listOf(const QList<Json>& rows);
    void scriptList(const QString& path, const QList<Json>& rows);
    // Makes the page and waits until its first load ended.
    CommercialManagementPage* open();
    void waitForLoad();
    // The POST requests the server received on that path.
    QList<FakeRequest> postsTo(const QString& path) const;
    QList<Row> query(const QString& statement, const QList<SqlValue>& arguments = {});
    void addCustomer(const QString& id, const QString& name, qint64 points = 0);

    // The shown dialog of that name over the window, once it shows.
    QDialog* dialog(const QString& name);
    QDialog* shownDialog(const QString& name) const;
    void type(QDialog* dialog, const QString& field, const QString& text);
    void press(QDialog* dialog, const QString& button);
    // The card of the row of the loyalty or batch list.
    CommercialCard loyaltyCard(int row) const;
    CommercialCard batchCard(int row) const;
    // Clicks the button of that name on the loyalty card of the row.
    void clickLoyaltyButton(int row, const QString& button);
    // Clicks the button of that name on the card of the row of a list of cards.
    static void clickCardButton(QListView* list, int row, const QString& button);
    // Opens the row's loyalty menu and chooses the action of that object name.
    void chooseLoyaltyAction(int row, const QString& action);
};

}  // namespace tessaly::testing
