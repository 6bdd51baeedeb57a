#pragma once

#include "domain/master_data.h"
#include "ui/backdrop_dialog.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace tessaly {

class CheckoutValues;
struct CheckoutAmounts;

// The essentials of a sale repeated before it is recorded.
struct PaymentReviewData {
    QString branch;
    std::optional<QString> customerName;
    QString paymentMethod;
    qint64 total = 0;
    qint64 paid = 0;
    qint64 change = 0;
    QString paymentDetail;
};

// The review of the checkout's settled amounts: the branch's name (its id when the list lacks it) and the rest.
PaymentReviewData paymentReviewData(const CheckoutValues& values, const CheckoutAmounts& amounts,
                                    const QString& paymentDetail, const QList<Branch>& branches);

// "Tinjau pembayaran": branch, customer, method, total, for cash the amount received and the change, and the
// payment detail, at most 440 pixels wide. "Catat penjualan" (Enter) records, "Kembali" (Esc) goes back. Only a
// fresh press of Enter records: the release, or the repeat, of the key that closed the payment dialog does not.
class PaymentReview final : public BackdropDialog {
    Q_OBJECT

public:
    PaymentReview(QWidget* window, PaymentReviewData data);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    PaymentReviewData m_data;
    QWidget* m_body;
    QPushButton* m_back;
    QPushButton* m_record;

    QWidget* buildBody() const;
    void retranslate();
};

// Opens the review over the window and waits: true when the sale is to be recorded.
QCoro::Task<bool> runPaymentReview(QWidget* window, PaymentReviewData data);

}  // namespace tessaly
