/*
 * Builds a ReportsPage for tests on a fresh temporary data folder, local database and fake clock,
 * with one saved user signed in and a second user listed. Shell actions and sale corrections are
 * replaced by recorders, so tests can read notices, opened pages and correction calls. setHistory,
 * show and apply change the page's input and then wait for resultShown, so the next check sees the
 * finished result; setRows goes through setHistory. Member order matters: folder, clock, database
 * and session are declared before the workspace and page that use them, and the page is destroyed
 * before the workspace and database.
 */
#pragma once

#include "core/fake_clock.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "pages/reports/reports_page.h"
#include "support/await_task.h"
#include "support/held_sale.h"
#include "support/temp_data_folder.h"
#include "workspace/sale_corrections.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly::testing {

// Notices and opened pages are collected in order, and reload only counts its calls. The form
// dialog always declines and the reason dialog always returns no reason.
class RecordingActions final : public ShellActions {
public:
    QStringList notices;
    QList<int> openedPages;
    int reloads = 0;
    void notify(const QString& text) override { notices << text; }
    void openPage(int page) override { openedPages << page; }
    QCoro::Task<> reload() override
    {
        ++reloads;
        co_return;
    }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
};

// Records which correction the page asked for.
class RecordingCorrections final : public SaleCorrections {
public:
    QStringList calls;
    // Each correction only appends its name, so tests can check both which corrections were asked
    // for and in what order.
    QCoro::Task<> returnSale(Json) override
    {
        calls << QStringLiteral("return");
        co_return;
    }
    QCoro::Task<> voidSale(Json) override
    {
        calls << QStringLiteral("void");
        co_return;
    }
    QCoro::Task<> pendingProviderRefunds() override
    {
        calls << QStringLiteral("refunds");
        co_return;
    }
};

// A cash sale at BRANCH-001 with total and paid of 10000 and no refund. Each test chooses the
// status and sync_status, and the cashier defaults to the signed-in user.
inline Row saleRow(const QString& id, const QString& occurredAt, const QString& status, const QString& sync,
                   const QString& cashier = QStringLiteral("USR-001"))
{
    return Row{{QStringLiteral("id"), id},
               {QStringLiteral("occurred_at"), occurredAt},
               {QStringLiteral("branch_id"), QStringLiteral("BRANCH-001")},
               {QStringLiteral("cashier_id"), cashier},
               {QStringLiteral("total"), qint64(10000)},
               {QStringLiteral("paid"), qint64(10000)},
               {QStringLiteral("payment_method"), QStringLiteral("CASH")},
               {QStringLiteral("sync_status"), sync},
               {QStringLiteral("status"), status},
               {QStringLiteral("refund_amount"), qint64(0)}};
}

// One line for product P-<name> at 5000 per unit, with nothing returned.
inline Row lineRow(const QString& name, double quantity)
{
    return Row{{QStringLiteral("product_id"), QStringLiteral("P-") + name},
               {QStringLiteral("quantity"), quantity},
               {QStringLiteral("unit_price"), qint64(5000)},
               {QStringLiteral("returned_quantity"), 0.0},
               {QStringLiteral("name"), name}};
}

// A page on a workspace of one signed-in user whose lists the test sets.
struct PageFixture {
    TempDataFolder folder;
    // The fixed clock gives "today" and the day in suggested export names.
    FakeClock clock{parseIso(QStringLiteral("2024-03-05T05:00:00"))};
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session =
        std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    std::unique_ptr<Workspace> workspace;
    RecordingActions actions;
    // Non-owning pointer: the page owns the corrections object after construction, so this stays
    // valid only while `page` lives.
    RecordingCorrections* corrections = nullptr;
    std::unique_ptr<ReportsPage> page;

    explicit PageFixture(const QString& role)
    {
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"), role, true};
        AccountStore accounts(database);
        awaitTask(accounts.saveCashier(user));
        // The workspace is built only after the user is saved, and it reads the device record from
        // the same database.
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        workspace->update([&](WorkspaceData& data) {
            data.signedInUserId = user.id;
            data.userList = {
                user, Cashier{QStringLiteral("USR-002"), QStringLiteral("Siti"), {}, QStringLiteral("kasir"), true}};
        });
        // The raw pointer is taken before ownership moves into the page.
        auto recording = std::make_unique<RecordingCorrections>();
        corrections = recording.get();
        page = std::make_unique<ReportsPage>(*workspace, actions, std::move(recording));
        // 1366 is above the 700-pixel table threshold, so every test starts in table view.
        page->resize(1366, 768);
    }

    // Builds `count` sales newest first, with ids sale-<count> down to sale-0001. Sale i is placed
    // on day 1 + i / 60 at second i % 60; for i = 61 that gives day digit 2 and second 01.
    void setRows(int count, const QString& status = QStringLiteral("COMPLETED"),
                 const QString& sync = QStringLiteral("synced"))
    {
        QList<SaleHistoryRow> rows;
        for (int i = count; i > 0; --i)
            rows.append(heldSale(
                saleRow(QStringLiteral("sale-%1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("2024-03-0%1T10:00:%2.000").arg(1 + i / 60).arg(i % 60, 2, 10, QLatin1Char('0')),
                        status, sync),
                {lineRow(QStringLiteral("Kopi"), 1)}));
        setHistory(rows);
    }

    void setHistory(const QList<SaleHistoryRow>& rows)
    {
        // The spy is attached before the update. The wait happens only for a visible page, because
        // for a page not yet shown, show() does the waiting.
        QSignalSpy shown(page.get(), &ReportsPage::resultShown);
        workspace->update([&](WorkspaceData& data) { data.historyRows = rows; });
        if (page->isVisible())
            QVERIFY(!shown.isEmpty() || shown.wait());
    }

    void show()
    {
        QSignalSpy shown(page.get(), &ReportsPage::resultShown);
        page->show();
        // isEmpty is checked first because resultShown may already have fired during show(),
        // before wait() could begin.
        QVERIFY(!shown.isEmpty() || shown.wait());
    }

    void apply()
    {
        QSignalSpy shown(page.get(), &ReportsPage::resultShown);
        find<QPushButton>("reportApply")->click();
        QVERIFY(!shown.isEmpty() || shown.wait());
    }

    template <typename T>
    T* find(const char* name) const
    {
        // Returns null when no child of that type and name exists. text() dereferences the result
        // without checking it.
        return page->findChild<T*>(QString::fromLatin1(name));
    }

    QString text(const char* name) const { return find<QLabel>(name)->text(); }
};

}  // namespace tessaly::testing
