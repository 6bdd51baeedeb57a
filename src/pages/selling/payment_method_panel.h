#pragma once

#include "domain/master_data.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tessaly {

class CheckoutValues;
class FlowLayout;
struct CheckoutAmounts;

// What the chosen payment method needs, below the payment dialog's method chips: cash received with its quick
// amounts, change and short-payment card; the shop's QRIS code with the reference and the received tick; the card
// terminal's data; the transfer reference; or the credit card with the due date. Edits go to the working values.
class PaymentMethodPanel final : public QWidget {
    Q_OBJECT

public:
    PaymentMethodPanel(CheckoutValues& values, CompanyProfile company, QWidget* parent = nullptr);

    // Shows the part of the current method with the amounts of this redraw.
    void refresh(const CheckoutAmounts& amounts);
    void retranslate();
    QLineEdit* cashField() const { return m_cash; }
    // The part of the current method.
    QWidget* shownPart() const;

private:
    CheckoutValues& m_values;
    CompanyProfile m_company;
    bool m_qrisImageFound = false;
    QList<qint64> m_quickShown;

    QWidget* m_cashPart;
    QLabel* m_cashCaption;
    QLineEdit* m_cash;
    QWidget* m_quickBox;
    FlowLayout* m_quickAmounts;
    QLabel* m_changeLabel;
    QLabel* m_change;
    QFrame* m_shortCard;
    QLabel* m_shortTitle;
    QLabel* m_shortText;
    QLabel* m_cashMessage;

    QWidget* m_creditPart;
    QLabel* m_creditFor;
    QLabel* m_dueDate;
    QToolButton* m_pickDate;

    QWidget* m_qrisPart;
    QWidget* m_qrisMerchant;
    QToolButton* m_qrisImage = nullptr;
    QFrame* m_qrisMissing;
    QLabel* m_qrisMissingTitle;
    QLabel* m_qrisMissingText;
    QLabel* m_qrisReferenceCaption;
    QLineEdit* m_qrisReference;
    QCheckBox* m_qrisReceived;
    QLabel* m_qrisReceivedNote;

    QWidget* m_cardPart;
    QLabel* m_bankCaption;
    QLineEdit* m_bank;
    QLabel* m_lastFourCaption;
    QLineEdit* m_lastFour;
    QLabel* m_approvalCaption;
    QLineEdit* m_approval;
    QLabel* m_edcCaption;
    QLineEdit* m_edcReference;
    QLabel* m_feeCaption;
    QLineEdit* m_fee;
    QLabel* m_feeNote;
    QLabel* m_feeMessage;

    QWidget* m_transferPart;
    QLabel* m_transferCaption;
    QLineEdit* m_transferReference;

    QWidget* buildCash();
    QWidget* buildCredit();
    QWidget* buildQris();
    QWidget* buildCard();
    QWidget* buildTransfer();
    void refreshQuickAmounts(qint64 total);
    void pickDueDate();
};

}  // namespace tessaly
