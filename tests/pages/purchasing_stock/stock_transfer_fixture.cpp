/*
 * Transfer test fixture on the server-backed StockFixture. It replaces the workspace's branch list
 * with two active branches and one inactive branch, controls whether the server counts as
 * reachable, and looks up line edits, visible stock action lists and buttons inside shown dialogs.
 */
#include "stock_transfer_fixture.h"

#include "pages/purchasing_stock/stock_transfer_list_view.h"
#include "support/eventually.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tessaly::testing {

TransferFixture::TransferFixture(bool reachable) : StockFixture(QStringLiteral("supervisor"), true)
{
    workspace->update([](WorkspaceData& data) {
        const auto branch = [](const char* id, const char* name, bool active) {
            Branch made;
            made.id = QString::fromLatin1(id);
            made.name = QString::fromLatin1(name);
            made.active = active;
            return made;
        };
        // BRANCH-001 is listed last and BRANCH-003 is inactive, so the list is neither sorted nor
        // all active.
        data.branchList = {branch("BRANCH-002", "Cabang Dua", true), branch("BRANCH-003", "Cabang Tutup", false),
                           branch("BRANCH-001", "Pusat", true)};
    });
    setReachable(reachable);
    // The window's reloads check the connection again; the health check keeps a reachable server so.
    if (reachable)
        server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(200, R"({"status":"UP"})"));
}

void TransferFixture::setReachable(bool reachable)
{
    workspace->update([reachable](WorkspaceData& data) { data.serverReachable = reachable; });
}

QLineEdit* TransferFixture::input(QDialog* shown, const QString& objectName) const
{
    QWidget* field = shown->findChild<QWidget*>(objectName);
    // Returns null when no widget carries the name, whereas StockFixture's input lookups
    // dereference without checking.
    return field ? field->findChild<QLineEdit*>() : nullptr;
}

StockActionListView* TransferFixture::shownList(const QString& dialogName, const QString& listName) const
{
    StockActionListView* list = nullptr;
    // Polls for up to kEventuallyMs until the dialog exists and holds a visible list of that name;
    // returns null if the time runs out.
    const bool shown = QTest::qWaitFor(
        [&] {
            list = dialog(dialogName) ? dialog(dialogName)->findChild<StockActionListView*>(listName) : nullptr;
            return list && list->isVisible();
        },
        kEventuallyMs);
    return shown ? list : nullptr;
}

void TransferFixture::press(QDialog* shown, const QString& buttonName)
{
    // The button must exist, because the lookup result is clicked without a check.
    QTest::mouseClick(shown->findChild<QPushButton*>(buttonName), Qt::LeftButton);
}

}  // namespace tessaly::testing
