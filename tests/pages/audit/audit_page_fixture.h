/*
 * Builds the audit page over a LocalDatabase in a temporary data folder, with a fixed FakeClock,
 * one saved admin cashier and an emptied audit_log. It gives tests helpers to write trail entries,
 * find the page's children by object name, read what the table shows and drive its filter combo
 * boxes. Members are declared in dependency order, since initializers use the members above them.
 * page comes last so it is destroyed before the workspace and actions it was built from. show()
 * waits until the page has displayed a page of the trail.
 */
#pragma once

#include "data/database/audit_store.h"
#include "data/database/audit_writer.h"
#include "pages/audit/audit_page.h"
#include "pages/audit/audit_table.h"
#include "pages/reports/reports_page_fixture.h"
#include "support/eventually.h"

#include <QComboBox>
#include <QTableView>

#include <chrono>

namespace tessaly::testing {

// Only id and name are set; every other field keeps its default.
inline Branch namedAuditBranch(const QString& id, const QString& name)
{
    Branch branch;
    branch.id = id;
    branch.name = name;
    return branch;
}

// The audit page on a workspace of one signed-in user (offline: no server session), on an empty trail.
struct AuditPageFixture {
    TempDataFolder folder;
    FakeClock clock{parseIso(QStringLiteral("2025-03-01T05:00:00Z"))};
    LocalDatabase database{folder.platform().services, clock};
    // Empty strings and both times set to the clock's now; the fixture's own comment calls this
    // session offline.
    std::shared_ptr<CloudSession> session =
        std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    std::unique_ptr<Workspace> workspace;
    RecordingActions actions;
    std::unique_ptr<AuditPage> page;

    AuditPageFixture()
    {
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                           QStringLiteral("admin"), true};
        awaitTask(AccountStore(database).saveCashier(user));
        // Runs after the cashier is saved, so the trail starts empty whatever that save recorded.
        awaitTask(database.run([](Connection& c) { c.execute(QStringLiteral("DELETE FROM audit_log")); }));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        // Adds a second user without a password and the single branch, so actor ids and branch ids
        // in the trail can be shown by name.
        workspace->update([&](WorkspaceData& data) {
            data.userList = {
                user, Cashier{QStringLiteral("USR-002"), QStringLiteral("Siti"), {}, QStringLiteral("kasir"), true}};
            data.branchList = {namedAuditBranch(QStringLiteral("BRANCH-001"), QStringLiteral("Pusat"))};
        });
        page = std::make_unique<AuditPage>(*workspace, actions);
        page->resize(1366, 768);
    }

    // Writes `count` entries one minute apart (the last the newest), alternating two users; returns their ids.
    QList<qint64> write(int count, const QString& action = QStringLiteral("SALE"))
    {
        return awaitTask(database.run([count, action](Connection& connection) {
            QList<qint64> ids;
            for (int i = 0; i < count; ++i) {
                // Worked example: i = 0 is at 08:00 by USR-001 with the literal branch "null". i =
                // 1 is at 08:01 by USR-002 in BRANCH-001, and i = 3 is "null" again. With 101
                // entries the newest is at 09:40.
                writeAudit(connection, {.occurredAt = toIsoLocal(parseIso(QStringLiteral("2025-03-01T08:00:00")) +
                                                                 std::chrono::minutes(i)),
                                        .actorId = i % 2 == 0 ? QStringLiteral("USR-001") : QStringLiteral("USR-002"),
                                        .branchId = i % 3 == 0 ? QStringLiteral("null") : QStringLiteral("BRANCH-001"),
                                        .action = action,
                                        .entityType = QStringLiteral("SALE"),
                                        .entityId = QStringLiteral("S%1").arg(i),
                                        .description = QStringLiteral("Penjualan"),
                                        .afterValue = QStringLiteral("returned=1; ;method=TUNAI;catatan")});
                // Read straight after each insert on the same connection, so each id belongs to
                // that entry.
                ids.append(connection.lastInsertRowId());
            }
            return ids;
        }));
    }

    template <typename T>
    T* find(const char* name) const
    {
        // findChild returns nullptr when no child has that object name. text, table and header use
        // the result unchecked.
        return page->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* name) const { return find<QLabel>(name)->text(); }
    QTableView* table() const { return find<QTableView>("auditTable"); }
    // The cast assumes the table's model is an AuditTableModel.
    AuditTableModel* model() const { return static_cast<AuditTableModel*>(table()->model()); }
    AuditTableHeader* header() const { return find<AuditTableHeader>("auditTableHeader"); }

    // Shows the page and waits until it shows the trail.
    void show()
    {
        page->show();
        EVENTUALLY_VERIFY(page->shownPage().has_value());
    }

    // The ids of the rows on screen.
    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        // Only the entries on the current page, in the order shown.
        for (const AuditListEntry& listed : model()->entries())
            ids.append(listed.entry.id);
        return ids;
    }

    void choose(const char* box, const QString& value)
    {
        auto* combo = find<QComboBox>(box);
        // Matched by the item's data, such as a user id, not by its text.
        const int index = combo->findData(value);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex never emits activated, so it is emitted by hand as a user's pick would
        // emit it.
        Q_EMIT combo->activated(index);
    }

    QStringList choices(const char* box) const
    {
        QStringList texts;
        auto* combo = find<QComboBox>(box);
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
        return texts;
    }
};

}  // namespace tessaly::testing
