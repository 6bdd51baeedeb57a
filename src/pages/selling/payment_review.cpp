/*
 * Gathers branch, customer, method and amounts from the checkout into a PaymentReviewData and
 * shows them as a read-only confirmation dialog. runPaymentReview opens the dialog, suspends until
 * it finishes, and returns true only when the record button accepted it.
 */
#include "pages/selling/payment_review.h"

#include "core/app_locale.h"
#include "data/documents/receipt_service.h"
#include "pages/selling/checkout_values.h"
#include "pages/selling/payment_row.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

constexpr int kMaximumWidth = 440;

}  // namespace

// Copies the values into a plain struct, so the dialog holds no reference to the checkout.
PaymentReviewData paymentReviewData(const CheckoutValues& values, const CheckoutAmounts& amounts,
                                    const QString& paymentDetail, const QList<Branch>& branches)
{
    const CheckoutState& s = values.state();
    PaymentReviewData data;
    // Starts with the branch id, so an id that matches no known branch is shown as is instead of a
    // name.
    data.branch = values.branchId();
    for (const Branch& branch : branches) {
        if (branch.id == values.branchId()) {
            data.branch = branch.name;
            break;
        }
    }
    // With no customer, customerName stays empty and the body shows "Umum".
    if (s.customer)
        data.customerName = s.customer->name;
    data.paymentMethod = s.paymentMethod;
    data.total = amounts.total;
    data.paid = amounts.paid;
    data.change = amounts.change;
    data.paymentDetail = paymentDetail;
    return data;
}

PaymentReview::PaymentReview(QWidget* window, PaymentReviewData data)
    : BackdropDialog(window, tx(QStringLiteral("Tinjau pembayaran"), QStringLiteral("Review payment"))),
      m_data(std::move(data))
{
    setObjectName(QStringLiteral("paymentReview"));
    m_body = buildBody();
    setBody(m_body);
    const DialogButtons buttons = addMainButtons(QStringLiteral("reviewBack"), QStringLiteral("reviewRecord"));
    m_back = buttons.cancel;
    m_record = buttons.main;
    m_record->setIcon(iconNamed(QStringLiteral("check"), Qt::white));
    // Only the record button is wired to accept here. addMainButtons supplies the back button.
    connect(m_record, &QPushButton::clicked, this, &QDialog::accept);
    retranslate();
}

QWidget* PaymentReview::buildBody() const
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("reviewBody"));
    body->setMaximumWidth(kMaximumWidth);
    // This gives a minimum width of min(440, 360) = 360 pixels.
    body->setMinimumWidth(std::min(kMaximumWidth, 360));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid / 2);
    auto* intro = new QLabel(QStringLiteral("Pastikan rincian sesuai sebelum mencatat penjualan."));
    intro->setWordWrap(true);
    theme::setRole(intro, "muted");
    column->addWidget(intro);
    column->addWidget(paymentRow(QStringLiteral("Cabang"), m_data.branch));
    column->addWidget(paymentRow(QStringLiteral("Pelanggan"), m_data.customerName.value_or(QStringLiteral("Umum"))));
    column->addWidget(paymentRow(QStringLiteral("Metode"), m_data.paymentMethod));
    auto* line = new QFrame;
    theme::setRole(line, "divider");
    column->addWidget(line);
    column->addWidget(paymentRow(QStringLiteral("Total"), ReceiptService::money(m_data.total), true));
    // The received and change rows appear only for cash. Other methods show just the total.
    if (m_data.paymentMethod == payment_method::kCash) {
        column->addWidget(paymentRow(QStringLiteral("Diterima"), ReceiptService::money(m_data.paid)));
        column->addWidget(paymentRow(QStringLiteral("Kembalian"), ReceiptService::money(m_data.change)));
    }
    // The detail text appears only when the caller supplied one.
    if (!m_data.paymentDetail.isEmpty()) {
        auto* detail = new QLabel(m_data.paymentDetail);
        detail->setObjectName(QStringLiteral("reviewDetail"));
        detail->setWordWrap(true);
        theme::setRole(detail, "note");
        column->addWidget(detail);
    }
    return body;
}

void PaymentReview::retranslate()
{
    setWindowTitle(tx(QStringLiteral("Tinjau pembayaran"), QStringLiteral("Review payment")));
    // The title label is looked up by object name and updated only if the base dialog has one.
    if (auto* title = findChild<QLabel*>(QStringLiteral("dialogTitle")))
        title->setText(windowTitle());
    m_back->setText(tx(QStringLiteral("Kembali"), QStringLiteral("Back")));
    m_record->setText(tx(QStringLiteral("Catat penjualan"), QStringLiteral("Record sale")));
}

void PaymentReview::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    BackdropDialog::changeEvent(event);
}

void PaymentReview::showEvent(QShowEvent* event)
{
    BackdropDialog::showEvent(event);
    // Focus goes to the record button after the base class has shown the dialog, so keyboard
    // activation lands on recording the sale.
    m_record->setFocus();
}

QCoro::Task<bool> runPaymentReview(QWidget* window, PaymentReviewData data)
{
    auto* review = new PaymentReview(window, std::move(data));
    review->open();
    auto finished = qCoro(review, &QDialog::finished);
    // The dialog is already open, so the coroutine suspends here until finished reports the result
    // code.
    const int result = co_await std::move(finished);
    // Deletion is deferred so the dialog is not destroyed while finished is still being emitted.
    review->deleteLater();
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly

#include "moc_payment_review.cpp"
