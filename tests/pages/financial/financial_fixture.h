#pragma once

#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "ui/form_dialog.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

namespace tessaly {
class FinancialManagementPage;
}

namespace tessaly::testing {

// The clock's day and the first day of its month: the page's first period.
inline const QString kToday = QStringLiteral("2023-11-15");
inline const QString kMonthStart = QStringLiteral("2023-11-01");

// Records the notices as the page gives them.
class FinancialActions final : public ShellActions {
public:
    QStringList notices;
    // When set, forms open over this window as the main window shows them; else every form is cancelled.
    QWidget* formWindow = nullptr;

    void notify(const QString& text) override { notices << text; }
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck check) override;
    QCoro::Task<bool> translatedFormDialog(QString title, QList<QWidget*> fields, FormCheck check) override;
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }

    // The token the authoriser answers (none: the action is abandoned), and the descriptions it was asked with.
    std::optional<QString> sensitiveToken;
    QStringList authorizations;
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description,
                                                                 Reconnect) override
    {
        authorizations << action + QLatin1Char(' ') + description;
        co_return sensitiveToken;
    }

private:
    QCoro::Task<bool> showForm(QString title, QList<QWidget*> fields, FormCheck check, FormSaveText saveText);
};

// A linked installation on the fake server, signed in there as "USR-001" with the role, the branches "BRANCH-001"
// ("Pusat") and "BRANCH-002" ("Cabang Dua"), and a window of 1366 × 768 that shows the page once made. Every
// central read of the page answers an empty list or object, and the chart of accounts one account, until a test
// scripts it otherwise.
struct FinancialFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    FinancialActions actions;
    QWidget window;
    FinancialManagementPage* page = nullptr;

    explicit FinancialFixture(const QString& role = QStringLiteral("pemilik"));
    ~FinancialFixture();

    // The paths of the eighteen central reads, in their order, without their queries.
    static QStringList readPaths();
    void scriptList(const QString& path, const QList<Json>& rows);
    void scriptObject(const QString& path, const Json& object);
    // Every read answers 503, as a server that is down.
    void serverDown();
    // Makes the page and waits until its first load ended.
    FinancialManagementPage* open();
    void waitForLoad();
    void execute(const QString& statement, const QList<SqlValue>& arguments = {});
    QList<Row> query(const QString& statement, const QList<SqlValue>& arguments = {});
    // A completed local sale of BRANCH-001 with one line of the given cost (none: no cost stored).
    void addSale(const QString& id, const QString& occurredAt, qint64 total, qint64 tax, std::optional<qint64> cost);
    QString bannerText() const;
};

// The POST requests the server received on this path.
QList<FakeRequest> postsTo(FinancialFixture& f, const QString& path);

}  // namespace tessaly::testing
