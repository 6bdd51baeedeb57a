/*
 * Implements the settings-page test fixture and its recording shell actions. The constructor
 * stores one cashier account with the requested role and builds a cloud session that either holds
 * tokens or is empty and expires at once. It then creates a Workspace over the temporary data
 * folder and shows a SettingsPage at 1366 × 768. The helpers block on the database's asynchronous
 * calls through awaitTask, so tests read and write settings and rows in order, and start runs a
 * flow coroutine while tracking its end in done. The destructor closes leftover dialogs and drains
 * events before the page goes away.
 */
#include "settings_fixture.h"

#include "core/async.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/connection.h"
#include "domain/user_notice.h"
#include "pages/settings/settings_page.h"
#include "support/await_task.h"
#include "support/event_wait.h"
#include "support/window_picture.h"
#include "ui/form_dialog.h"
#include "ui/snack_bar.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace tessaly::testing {

namespace {

// Wraps a task so its end becomes visible through the flag. The pointer is to the fixture's done
// member, so the fixture must outlive the task.
QCoro::Task<> markDone(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

}  // namespace

QCoro::Task<bool> RecordingShellActions::formDialog(QString title, QList<QWidget*> fields, FormCheck validate)
{
    // Titles are recorded whether the form is then shown, answered or cancelled.
    formTitles << title;
    if (formWindow) {
        auto showing = runFormDialog(formWindow, title, fields, std::move(validate));
        co_return co_await std::move(showing);
    }
    // Without answerForm the form counts as cancelled.
    co_return answerForm ? answerForm(fields) : false;
}

void RecordingShellActions::notify(const QString& text)
{
    notices << text;
    if (noticeWindow)
        showSnackBar(noticeWindow, userNotice(text));
}

SettingsFixture::SettingsFixture(const QString& role, bool onServer, ReleaseSource releases, FileSelector* files)
{
    const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"), role, true};
    AccountStore accounts(database);
    awaitTask(accounts.saveCashier(user));
    // With onServer the session holds tokens whose two expiry times are one hour and one day
    // ahead. Otherwise both tokens are empty and both expiry times are the current fake time.
    session = onServer ? std::make_shared<CloudSession>(clock, QStringLiteral("access"), QStringLiteral("refresh"),
                                                        clock.now() + std::chrono::hours(1),
                                                        clock.now() + std::chrono::hours(24))
                       : std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    CompanyProfile company;
    company.name = QStringLiteral("Toko Maju");
    PlatformPlugins plugins = folder.platform().plugins();
    // A given file selector replaces the platform's fake one for the pages.
    if (files)
        plugins.fileSelector = files;
    // The device record is read from the fresh database; the two empty lambdas leave those
    // workspace callbacks doing nothing.
    workspace = std::make_unique<Workspace>(
        WorkspaceInputs{database, company, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session},
                        clock, folder.platform().services, plugins, [] {}, [] {}, std::move(releases)});
    // The company, signed-in user, user list and server address are written through update, so the
    // page sees them as workspace data.
    workspace->update([&](WorkspaceData& data) {
        data.company = company;
        data.signedInUserId = user.id;
        data.userList = {user};
        data.serverAddress = QStringLiteral("https://api.tessaly.id");
    });
    page = std::make_unique<SettingsPage>(*workspace, actions);
    page->resize(1366, 768);
    page->show();
}

SettingsFixture::~SettingsFixture()
{
    // Flows still waiting on a dialog end with it, so that no test leaves a suspended task behind.
    if (page) {
        for (QDialog* dialog : page->window()->findChildren<QDialog*>()) {
            if (dialog->isVisible())
                dialog->reject();
        }
        // Ten rounds give resumed coroutines room to finish and post further events, and let the
        // deferred deletes of closed dialogs run before the page is destroyed.
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The page is destroyed here, before the workspace, actions and database it was built over are
    // destroyed along with the other members.
    page.reset();
}

void SettingsFixture::setting(const QString& key, const QString& value)
{
    SettingsStore settings(database);
    awaitTask(settings.saveSetting(key, value));
}

std::optional<QString> SettingsFixture::storedSetting(const QString& key)
{
    SettingsStore settings(database);
    return awaitTask(settings.setting(key));
}

QList<Row> SettingsFixture::rows(const QString& statement)
{
    return awaitTask(database.run([statement](Connection& connection) { return connection.query(statement); }));
}

void SettingsFixture::execute(const QString& statement)
{
    awaitTask(database.run([statement](Connection& connection) { connection.execute(statement); }));
}

QPushButton* SettingsFixture::button(const QString& name) const
{
    return page->findChild<QPushButton*>(name);
}

QString SettingsFixture::subtitleOf(const QString& card) const
{
    // Finds the card by object name, then the first label named listCardSubtitle inside it, and
    // returns only that label's text.
    return page->findChild<QWidget*>(card)->findChild<QLabel*>(QStringLiteral("listCardSubtitle"))->text();
}

QDialog* SettingsFixture::shownDialog(const QString& name) const
{
    return shownChild<QDialog>(page->window(), name);
}

void SettingsFixture::start(QCoro::Task<> task)
{
    // done is cleared first, so that a second start is not read as finished because of the earlier
    // task's flag.
    done = false;
    runAction(QStringLiteral("run the test's task"), markDone(std::move(task), &done));
}

void saveShot(QWidget* window, const QString& name)
{
    // Each layout that settles asks its parent to lay out again.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QDir folder(QStringLiteral("/tmp"));
    // The folder is created if it is absent.
    folder.mkpath(QStringLiteral("shots-settings"));
    windowPicture(window).save(QStringLiteral("/tmp/shots-settings/") + name + QStringLiteral(".png"));
}

}  // namespace tessaly::testing
