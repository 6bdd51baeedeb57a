#pragma once

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

class QDialog;

namespace tessaly::testing {

// The window's side: notices and opened pages recorded, reloads reading the workspace again.
class PurchasingShell final : public ShellActions {
public:
    PurchasingShell(Workspace& workspace, QWidget& window) : m_workspace(workspace), m_window(window) {}

    void notify(const QString& text) override { notices.append(text); }
    void openPage(int page) override { openedPages.append(page); }
    QCoro::Task<> reload() override;
    // The real form over the fixture's window.
    QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck validate) override;
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    // Records the action and its description; answers with sensitiveToken.
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description,
                                                                 Reconnect) override
    {
        authorizations.append(action + QStringLiteral(": ") + description);
        co_return sensitiveToken;
    }

    QStringList notices;
    QStringList authorizations;
    std::optional<QString> sensitiveToken;
    QList<int> openedPages;
    int reloads = 0;

private:
    Workspace& m_workspace;
    QWidget& m_window;
};

// A signed-in workspace of one user on a fresh database, its shell, and a shown, themed window of 1280 × 800 for
// the page and its dialogs. Signed in on the fake central server (a linked device with a session) when onServer.
struct PurchasingFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<PurchasingShell> shell;
    QWidget window;

    // onServer: the user holds a server session (an access token) on a linked installation.
    explicit PurchasingFixture(const QString& role = QStringLiteral("admin"), bool onServer = false);
    ~PurchasingFixture();

    Product addProduct(const QString& id, const QString& name, const QString& barcode, qint64 cost, double stock);
    Supplier addSupplier(const QString& id, const QString& name);
    void addPurchase(const QString& id, const QString& supplierId, const QString& date, qint64 total, qint64 paid,
                     const QString& status, const QString& note = {});
    // Suppliers SUP-1 and SUP-2, products P1 (barcode 8991, cost 1250, stock 20) and P2 (8992, cost 10, stock 1),
    // and three purchases, newest first: PO-1 of SUP-1 (Tempo, 100,000, with 10 of P1 at 1,250 and 2.5 of P2 at
    // 10), PO-2 of SUP-2 (Lunas, 50,000, note "faktur kopi") and PO-3 of the unlisted SUP-GONE (Sebagian, 30,000,
    // 10,000 paid); then the workspace is loaded.
    void seedShop();
    void reload();
    void sql(const QString& statement, const QList<SqlValue>& arguments = {});
    qint64 count(const QString& query, const QList<SqlValue>& arguments = {});
    QList<Row> rows(const QString& query, const QList<SqlValue>& arguments = {});

    // The status of each local purchase-order draft, "<id>:<status>", newest first.
    QStringList draftStatuses();
    // The visible dialog of that object name over the window, or null.
    QDialog* dialog(const QString& objectName) const;
    // Saves the window with whatever covers it as <build>/screenshots/<name>.png.
    void saveScreenshot(const QString& name);
};

}  // namespace tessaly::testing
