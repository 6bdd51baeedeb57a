#pragma once

#include "domain/master_data.h"
#include "domain/party_balances.h"
#include "ui/backdrop_dialog.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessaly {

class CheckoutValues;
struct CheckoutAmounts;
class CustomerPicker;
class PaymentMethodPanel;
class Workspace;

// What the payment dialog shows beside the working values.
struct PaymentDialogContext {
    QList<Customer> customers;
    CompanyProfile company;
    int maximumDiscountPercent = 0;
    // The cart's own total, at the cart's prices.
    qint64 cartTotal = 0;
    // The window's party balance map, fetched when first needed.
    std::function<QCoro::Task<PartyBalances>()> partyBalances;
};

// The context from the signed-in workspace.
PaymentDialogContext paymentDialogContext(Workspace& workspace);

// The payment dialog of one checkout: amounts, customer, discount, voucher, VAT, the six methods with what each
// needs, and the note, over a 500-pixel-wide scrolling column 58 % of the screen high (narrower and lower in a
// window that leaves less room). It opens, and stays after each choice of method, scrolled to the method's part.
// It works on the checkout's working values and redraws on each of their changes. Enter completes it when
// "Selesaikan" is enabled, Esc cancels, F1–F6 choose the methods in their order.
class PaymentDialog final : public BackdropDialog {
    Q_OBJECT

public:
    PaymentDialog(QWidget* window, CheckoutValues& values, PaymentDialogContext context);
    ~PaymentDialog() override;

    QPushButton* confirmButton() const { return m_confirm; }

public Q_SLOTS:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CheckoutValues& m_values;
    PaymentDialogContext m_context;
    std::optional<PartyBalances> m_balances;
    bool m_balancesAsked = false;

    QScrollArea* m_scroll;
    QWidget* m_content;
    QWidget* m_amounts = nullptr;
    QVBoxLayout* m_amountsHolder;
    QLabel* m_customerCaption;
    CustomerPicker* m_customer;
    QLabel* m_customerLines;
    QLabel* m_discountCaption;
    QLineEdit* m_discount;
    QLabel* m_discountNote;
    QLabel* m_discountMessage;
    QLabel* m_modeCaption;
    QComboBox* m_mode;
    QWidget* m_voucherBox;
    QLabel* m_voucherCaption;
    QLineEdit* m_voucher;
    QPushButton* m_voucherButton;
    QLabel* m_voucherError;
    QCheckBox* m_vat;
    QLabel* m_vatNote;
    QLabel* m_methodHeading;
    QList<QPushButton*> m_methods;
    PaymentMethodPanel* m_methodPanel;
    QLabel* m_noteCaption;
    QPlainTextEdit* m_note;
    QPushButton* m_cancel;
    QPushButton* m_confirm;

    QWidget* buildBody();
    // The column as wide as the window leaves room for, at most 500 pixels, and as high as it allows.
    void fitWindow();
    // Scrolls the chosen method's part (the focused field and the change line with it) into view.
    void revealMethod();
    void revealMethodWhenLaidOut();
    QWidget* buildDiscount();
    QWidget* buildVoucher();
    QWidget* buildMethods();
    // Redraws everything from the working values.
    void refresh();
    QWidget* amountRows(const CheckoutAmounts& amounts) const;
    void chooseMethod(int index);
    void pressVoucherButton();
    void askBalances();
    QCoro::Task<> loadBalances();
    void retranslate();
};

// Opens the payment dialog over the window and waits: true when it was completed.
QCoro::Task<bool> runPaymentDialog(QWidget* window, CheckoutValues& values, PaymentDialogContext context);

}  // namespace tessaly
