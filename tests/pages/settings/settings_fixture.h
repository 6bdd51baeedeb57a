#pragma once

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "pages/settings/settings_page.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace tessaly::testing {

// Records what the page asks of the window; the form dialog is answered by `answerForm` (cancelled when unset).
class RecordingShellActions final : public ShellActions {
public:
    void notify(const QString& text) override;
    void openPage(int) override {}
    QCoro::Task<> reload() override
    {
        ++reloads;
        co_return;
    }
    QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck validate) override;
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    QCoro::Task<> promptCloudSignIn() override
    {
        calls << QStringLiteral("promptCloudSignIn");
        co_return;
    }
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description,
                                                                 Reconnect) override
    {
        authorizations << action + QStringLiteral(": ") + description;
        co_return sensitiveToken;
    }
    QCoro::Task<> showTotpSecurity() override
    {
        calls << QStringLiteral("showTotpSecurity");
        co_return;
    }
    QCoro::Task<> showNotificationCenter() override
    {
        calls << QStringLiteral("showNotificationCenter");
        co_return;
    }
    QCoro::Task<> showSyncDetails() override
    {
        calls << QStringLiteral("showSyncDetails");
        co_return;
    }
    QCoro::Task<> signOut() override
    {
        calls << QStringLiteral("signOut");
        co_return;
    }

    QStringList notices;
    QStringList formTitles;
    QStringList calls;
    int reloads = 0;
    // What the authoriser gives; nothing abandons the action.
    std::optional<QString> sensitiveToken;
    QStringList authorizations;
    std::function<bool(const QList<QWidget*>&)> answerForm;
    // When set, forms are shown over this window for the user instead of being answered.
    QWidget* formWindow = nullptr;
    // When set, notices are also shown at the bottom of this window, as the main window shows them.
    QWidget* noticeWindow = nullptr;
};

// A workspace of one signed-in user in a fresh data folder, and its settings page shown at 1366 × 768.
struct SettingsFixture {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    RecordingShellActions actions;
    std::unique_ptr<SettingsPage> page;

    // role as stored in the account; onServer: the session holds tokens; releases: where updates come from;
    // files: the file selector the pages use instead of the fake one.
    explicit SettingsFixture(const QString& role = QStringLiteral("admin"), bool onServer = false,
                             ReleaseSource releases = {}, FileSelector* files = nullptr);
    ~SettingsFixture();

    void edit(const std::function<void(WorkspaceData&)>& change) { workspace->update(change); }
    void setting(const QString& key, const QString& value);
    std::optional<QString> storedSetting(const QString& key);
    QList<Row> rows(const QString& statement);
    void execute(const QString& statement);

    template <typename T>
    T* find(const QString& name) const
    {
        return page->findChild<T*>(name);
    }
    QPushButton* button(const QString& name) const;
    // The texts of the labels of a list card (title and subtitle).
    QString subtitleOf(const QString& card) const;
    // The dialog of that object name once it is shown over the page.
    QDialog* shownDialog(const QString& name) const;
    // Starts the task; `done` becomes true when it has ended.
    void start(QCoro::Task<> task);
    bool done = false;
};

// Saves the widget's window, with its open dialogs drawn over it, as /tmp/shots-settings/<name>.png.
void saveShot(QWidget* window, const QString& name);

}  // namespace tessaly::testing
