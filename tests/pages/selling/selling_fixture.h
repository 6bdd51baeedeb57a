#pragma once

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly {
class PosPage;
}

namespace tessaly::testing {

// A server promotion: buy two of P1, get one free.
inline const QByteArray kBuy2Get1 =
    R"([{"id":"PR-1","name":"Beli 2 Gratis 1","active":true,"ruleJson":{"type":"BUY_X_GET_Y","productIds":["P1"],"buyQuantity":2,"freeQuantity":1}}])";

// The shell as the selling pages see it: notices and opened pages are recorded, the form dialog is answered by
// a script that fills the fields and runs the check, the reason dialog by a scripted answer.
class FakeShellActions final : public ShellActions {
public:
    explicit FakeShellActions(Workspace& workspace) : m_workspace(workspace) {}

    void notify(const QString& text) override { notices.append(text); }
    void openPage(int page) override { openedPages.append(page); }
    QCoro::Task<> reload() override;
    QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck validate) override;
    QCoro::Task<std::optional<QString>> reasonDialog(QString title) override;

    QStringList notices;
    QList<int> openedPages;
    int reloads = 0;
    // The form: its title and fields as shown, and what the check said (nothing when it accepted).
    QStringList formTitles;
    // The fields' texts as the form opened, and the names of those that could not be edited.
    QHash<QString, QString> shownTexts;
    QSet<QString> lockedFields;
    std::optional<QString> refusal;
    // Fills the fields before the check runs; without a script the form is cancelled.
    std::function<void(QList<QWidget*>)> fillForm;
    // When set, the form is the real one over this window (for screenshots), after fillForm.
    QWidget* realFormWindow = nullptr;
    QStringList reasonTitles;
    std::optional<QString> reason = QStringLiteral("Koreksi harga pemasok");

private:
    Workspace& m_workspace;
};

// The workspace of one signed-in user on a fresh database, the fake central server (its address stored), the
// shell's fake and, when asked, the till's page.
struct SellingFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<FakeShellActions> actions;
    std::unique_ptr<QWidget> window;
    PosPage* page = nullptr;

    explicit SellingFixture(const QString& role = QStringLiteral("Pemilik"), bool linked = false);
    ~SellingFixture();

    // A product with its stock in the active branch, then the workspace reloaded.
    void addProduct(const QString& id, const QString& name, qint64 price, double stock, const QString& barcode = {},
                    const QString& unit = QStringLiteral("pcs"), const QString& category = QStringLiteral("Umum"));
    void reload();
    void sql(const QString& statement);
    // The till in a shown window of that width.
    PosPage& openPage(int width = 1366, int height = 768);
    // The cart's lines as "id=quantity".
    QStringList cartLines();
    template <typename T = QWidget>
    T* child(const QString& name)
    {
        return window->findChild<T*>(name);
    }
};

// Saves the widget's picture as <build>/screenshots/<name>.png.
void saveSellingScreenshot(QWidget* widget, const QString& name);

}  // namespace tessaly::testing
