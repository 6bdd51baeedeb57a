#pragma once

#include "core/json.h"
#include "pages/selling/selling_dialog.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;

namespace tessaly {

class FormField;

// The return of one line of a sale: a quantity field per item, the reason, the refund method and, while the
// quantities name one item, the refund they give. "Catat Retur" checks one item with a quantity above 0 within
// what is left of it, and a reason of at least 5 characters, before it closes the dialog with kRecord.
class SaleReturnDialog final {
public:
    static constexpr int kRecord = 1;
    static constexpr int kWidth = 520;

    // The refund of a quantity of an item; nothing when the rule refuses it.
    using RefundOf = std::function<std::optional<qint64>(const Json& item, double quantity)>;

    // The items (a list of the sale's line objects) must outlive the dialog.
    SaleReturnDialog(QWidget* window, const QString& saleId, const Json& items, RefundOf refundOf);
    ~SaleReturnDialog();
    SaleReturnDialog(const SaleReturnDialog&) = delete;
    SaleReturnDialog& operator=(const SaleReturnDialog&) = delete;

    SellingDialog* dialog() const { return m_dialog; }

    // After kRecord: the one item with a quantity above 0, and that quantity.
    const Json& chosenItem() const;
    double chosenQuantity() const;
    QString reason() const;
    // TUNAI, QRIS, KARTU or TRANSFER.
    QString refundMethod() const;

    // A quantity as typed, a comma read as a decimal point; nothing when it is no number.
    static std::optional<double> readQuantity(const QString& text);

private:
    SellingDialog* m_dialog;
    const Json& m_items;
    RefundOf m_refundOf;
    QList<FormField*> m_quantities;
    QLabel* m_error;
    QLabel* m_refund;
    FormField* m_reason;
    QComboBox* m_method;

    // The indexes of the items whose quantity is a number above 0.
    QList<int> chosenIndexes() const;
    bool check();
    void showRefund();
};

}  // namespace tessaly
