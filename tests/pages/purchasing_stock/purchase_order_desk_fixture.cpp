/*
 * Drives the purchase-order desk dialog for tests through its widgets and the scripted fake
 * server. The constructor marks the server reachable, listOrders scripts the list read, and open
 * runs the desk action and waits until the dialog exists. Later calls find a card by order id
 * inside the shown PurchaseOrderDeskView and reach its buttons and labels by object name. describe
 * flattens a card into one string that can be compared, the press and choose helpers wait for an
 * enabled control before acting, and waitingReceipts reads the stored receipt rows straight from
 * the database.
 */
#include "purchase_order_desk_fixture.h"

#include "core/async.h"
#include "domain/json_reading.h"
#include "pages/purchasing_stock/purchase_order_desk.h"
#include "pages/purchasing_stock/purchase_order_desk_view.h"
#include "support/eventually.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tessaly::testing {

// The parts are joined with no escaping. deskOrderPath("PO-7", "approve") is kDeskOrdersPath +
// "/PO-7/approve", and an action may carry a query, as "approve?expectedSequenceNo=" does in the
// desk tests.
QString deskOrderPath(const QString& orderId, const QString& action)
{
    return kDeskOrdersPath + QLatin1Char('/') + orderId + QLatin1Char('/') + action;
}

DeskFixture::DeskFixture(const QString& role) : PurchasingFixture(role, true)
{
    // Reachable by default, so opening reads the list from the server; a test that wants the
    // offline path calls setReachable(false) before opening.
    setReachable(true);
}

void DeskFixture::setReachable(bool reachable)
{
    workspace->update([reachable](WorkspaceData& data) { data.serverReachable = reachable; });
}

void DeskFixture::listOrders(const QByteArray& orders)
{
    server.script("GET", kDeskOrdersPath, FakeAnswer::json(200, orders));
}

void DeskFixture::open()
{
    runAction(QStringLiteral("open the desk"), showPurchaseOrderDesk(context()));
    // The action runs asynchronously, so the desk dialog is polled for rather than expected at
    // once.
    EVENTUALLY_VERIFY(desk() != nullptr);
}

QFrame* DeskFixture::row(const QString& orderId) const
{
    QDialog* shown = desk();
    auto* view = shown ? shown->findChild<PurchaseOrderDeskView*>() : nullptr;
    if (!view)
        return nullptr;
    // A linear scan by the "id" member of each listed order. The first match wins, and its
    // position is what showRow takes, so duplicate ids always resolve to the earlier card.
    for (int position = 0; position < view->orders().size(); ++position) {
        if (jsonMemberText(view->orders().at(position), "id") == orderId)
            return view->showRow(position);
    }
    return nullptr;
}

QPushButton* DeskFixture::stepButton(const QString& orderId) const
{
    QFrame* card = row(orderId);
    // A null card passes through as a null button, so callers only need to test the result.
    return card ? card->findChild<QPushButton*>(QStringLiteral("purchaseOrderStep")) : nullptr;
}

QToolButton* DeskFixture::documentsButton(const QString& orderId) const
{
    QFrame* card = row(orderId);
    return card ? card->findChild<QToolButton*>(QStringLiteral("purchaseOrderDocuments")) : nullptr;
}

QString DeskFixture::describe(const QString& orderId) const
{
    QFrame* card = row(orderId);
    if (!card)
        return {};
    QStringList menu;
    // Menu entries are read by object name, not text, so the result holds values such as
    // "matching" whatever the language.
    for (QAction* entry : documentsButton(orderId)->menu()->actions())
        menu.append(entry->objectName());
    QPushButton* step = stepButton(orderId);
    // For a DRAFT order this gives e.g. "PO-D · <supplier>|Draft · nilai
    // Rp125.000|...|Ajukan|signatories,...". A card with no step button leaves that field empty,
    // which shows as "||".
    return QStringList{card->findChild<QLabel*>(QStringLiteral("purchaseOrderTitle"))->text(),
                       card->findChild<QLabel*>(QStringLiteral("purchaseOrderStatus"))->text(),
                       card->findChild<QLabel*>(QStringLiteral("purchaseOrderReceived"))->text(),
                       step ? step->text() : QString(), menu.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

void DeskFixture::pressStep(const QString& orderId)
{
    // Waiting for the enabled state matters because a running step disables its row's buttons
    // until it ends.
    EVENTUALLY_VERIFY(stepButton(orderId) && stepButton(orderId)->isEnabled());
    QTest::mouseClick(stepButton(orderId), Qt::LeftButton);
}

void DeskFixture::chooseFromMenu(const QString& orderId, const QString& value)
{
    EVENTUALLY_VERIFY(documentsButton(orderId) && documentsButton(orderId)->isEnabled());
    // The action is triggered directly by its object name, without popping the menu up.
    documentsButton(orderId)->menu()->findChild<QAction*>(value)->trigger();
}

void DeskFixture::pressIn(const QString& dialogName, const QString& buttonName)
{
    // The dialog may appear only after an asynchronous step, so it is waited for before the named
    // button is clicked.
    EVENTUALLY_VERIFY(dialog(dialogName) != nullptr);
    QTest::mouseClick(dialog(dialogName)->findChild<QPushButton*>(buttonName), Qt::LeftButton);
}

QStringList DeskFixture::waitingReceipts()
{
    QStringList waiting;
    // Ordered by order_id so the list compares the same way on every run; it is empty when no
    // receipt is waiting.
    for (const Row& row : rows(QStringLiteral("SELECT order_id, request_id, payload FROM pending_purchase_receipts "
                                              "ORDER BY order_id")))
        waiting.append(row.text(QStringLiteral("order_id")) + QLatin1Char('|') +
                       row.text(QStringLiteral("request_id")) + QLatin1Char('|') + row.text(QStringLiteral("payload")));
    return waiting;
}

}  // namespace tessaly::testing
