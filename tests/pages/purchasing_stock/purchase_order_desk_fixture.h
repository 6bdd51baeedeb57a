#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"
#include "purchasing_fixture.h"

#include <QString>

class QFrame;
class QPushButton;
class QToolButton;

namespace tessaly::testing {

inline const QString kDeskOrdersPath = QStringLiteral("/api/v1/purchasing/purchase-orders");

// The path of an order's call: "/api/v1/purchasing/purchase-orders/<id>/<action>".
QString deskOrderPath(const QString& orderId, const QString& action);

// A signed-in user with a server session on a reachable server, for the desk and the receipt.
struct DeskFixture : PurchasingFixture {
    explicit DeskFixture(const QString& role = QStringLiteral("admin"));

    SellingContext context() { return SellingContext{workspace.get(), shell.get(), &window}; }
    void setReachable(bool reachable);
    // The server's list answers with the JSON text.
    void listOrders(const QByteArray& orders);
    // Opens the desk and waits for it.
    void open();

    QDialog* desk() const { return dialog(QStringLiteral("purchaseOrderDesk")); }
    // The card of the order, scrolled into view; null when the desk does not list it.
    QFrame* row(const QString& orderId) const;
    QPushButton* stepButton(const QString& orderId) const;
    QToolButton* documentsButton(const QString& orderId) const;
    // "<title>|<status line>|<received line>|<step text>|<menu values joined by ,>"
    QString describe(const QString& orderId) const;
    void pressStep(const QString& orderId);
    void chooseFromMenu(const QString& orderId, const QString& value);
    void pressIn(const QString& dialogName, const QString& buttonName);
    qsizetype listReads() const { return server.requestsTo(kDeskOrdersPath).size(); }
    // The stored waiting receipt rows "<order_id>|<request_id>|<payload>".
    QStringList waitingReceipts();
};

}  // namespace tessaly::testing
