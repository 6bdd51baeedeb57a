#pragma once

#include "domain/cart.h"
#include "domain/commercial_promotion_pricing.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class ShellActions;
class Workspace;

// Whether the unit takes decimal quantities: lower-cased, not trimmed, one of kg, gram, g, liter, l, meter, m.
bool allowsDecimal(const Product& product);

// The quantity dialog's text as a number: every "," read as "."; nothing when it is no number.
std::optional<double> readQuantityText(const QString& text);

// What the till does to the cart: barcodes, taps, corrected quantities, clearing, and the buy-X-get-Y hints. Every
// change goes through Workspace::updateCart; refusals are notices through the shell.
class CartActions final : public QObject {
    Q_OBJECT

public:
    CartActions(Workspace& workspace, ShellActions& actions, QObject* parent = nullptr);

    // Looks the trimmed code up in the active branch and adds one unit. A code that arrives while a lookup runs
    // is dropped. The field is cleared (clearField) once the lookup answered; a failing lookup goes on to the caller.
    QCoro::Task<> scan(QString text, std::function<void()> clearField);
    bool isScanning() const { return m_scanning; }

    // One more unit of a loaded product (a tap, the plus button).
    void addToCart(const Product& product);
    // One unit less; a line at 1 or below goes.
    void decrease(const Product& product);
    // The quantity dialog's answer for the line: nothing, 0 or less, or more than the stock leaves the line.
    void applyQuantity(const CartItem& line, std::optional<double> value);
    // Empties the cart (after the user confirmed), writes CART_CANCEL and tells "Keranjang dibatalkan".
    QCoro::Task<> clearCart();

    // The hint under a line: nothing while the rules load or when none applies. Starts loading the rules when the
    // cart has none yet.
    std::optional<BuyXGetYSuggestion> promotionOffer(const CartItem& line);
    // Adds the hint's units when the line still holds the quantity the hint was made for.
    void takeOffer(const QString& productId, double offeredAtQuantity, qint64 addQuantity);

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    bool m_scanning = false;
    bool m_rulesRequested = false;

    // Refuses with a notice when the product has no price or its stock is already in the cart.
    bool mayAddOneMore(const Product& product, qint64 lowestPrice);
    void requestPromotionRules();
};

}  // namespace tessaly
