/*
 * Builds and runs the approval dialog. The combo lists approvers with their id as item data, and
 * confirm checks the lengths before handing a request to verify. verify awaits the Approve
 * callback. Meanwhile, setVerifying disables every control and reject refuses to close. The dialog
 * then ends through accept on a usable reply, or it returns to editing with kFailed. done clears
 * the PIN on every way of closing.
 */
#include "pages/selling/discount_approval_dialog.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "domain/json_reading.h"
#include "ui/form_widgets.h"
#include "ui/theme/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

constexpr int kApprovalBodyWidth = 420;
// Lengths count QString units of the PIN as typed and of the trimmed reason.
constexpr int kApprovalMinimumPinLength = 6;
constexpr int kApprovalMinimumReasonLength = 5;
constexpr int kMaximumReasonLength = 500;

const QString kIncomplete = QStringLiteral("Lengkapi PIN dan alasan diskon.");
const QString kFailed = QStringLiteral("Persetujuan gagal. Periksa PIN, peran, dan koneksi server.");

}  // namespace

DiscountApprovalDialog::DiscountApprovalDialog(QWidget* window, QList<Cashier> approvers, const QString& discountText,
                                               Approve approve)
    : BackdropDialog(window, tx(QStringLiteral("Persetujuan Diskon"), QStringLiteral("Discount approval"))),
      m_approvers(std::move(approvers)),
      m_approve(std::move(approve))
{
    setObjectName(QStringLiteral("discountApprovalDialog"));
    // Presses outside the card leave the dialog open, so a stray press cannot drop a half-typed
    // approval.
    setClosesOnOutsidePress(false);

    auto* body = new QWidget;
    body->setFixedWidth(kApprovalBodyWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid * 3 / 2);

    auto* explanation = new QLabel(QStringLiteral("Diskon ") + discountText +
                                   QStringLiteral(". Verifikasi online diperlukan. Admin/Supervisor maksimal 20%; "
                                                  "Pemilik maksimal 100%."));
    explanation->setObjectName(QStringLiteral("discountApprovalText"));
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    m_approver = new QComboBox;
    m_approver->setObjectName(QStringLiteral("discountApprover"));
    for (const Cashier& approver : m_approvers)
        m_approver->addItem(approver.name, approver.id);
    column->addWidget(m_approver);

    m_pin = new QLineEdit;
    m_pin->setObjectName(QStringLiteral("discountApproverPin"));
    m_pin->setEchoMode(QLineEdit::Password);
    column->addWidget(captionedField(QStringLiteral("PIN penyetuju"), m_pin));

    m_reason = new QLineEdit;
    m_reason->setObjectName(QStringLiteral("discountReason"));
    // The field refuses text beyond 500 characters, so the server never gets a longer reason.
    m_reason->setMaxLength(kMaximumReasonLength);
    column->addWidget(captionedField(QStringLiteral("Alasan diskon (minimal 5 karakter)"), m_reason));

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("discountApprovalMessage"));
    m_message->setWordWrap(true);
    m_message->hide();
    theme::setRole(m_message, "error");
    column->addWidget(m_message);
    setBody(body);

    const DialogButtons buttons =
        addMainButtons(QStringLiteral("discountApprovalCancel"), QStringLiteral("discountApprovalConfirm"));
    m_cancel = buttons.cancel;
    m_confirm = buttons.main;
    connect(m_confirm, &QPushButton::clicked, this, &DiscountApprovalDialog::confirm);

    // Sets the title and both button labels; it needs m_cancel and m_confirm, which exist only
    // from here on.
    retranslate();
    m_pin->setFocus();
}

void DiscountApprovalDialog::done(int result)
{
    // The PIN is not kept beyond the dialog.
    m_pin->clear();
    // The field is cleared before the base closes the dialog, whether it is accepted or rejected.
    BackdropDialog::done(result);
}

void DiscountApprovalDialog::reject()
{
    // While the server checks the PIN the dialog can only close with its answer.
    if (!m_verifying)
        BackdropDialog::reject();
}

void DiscountApprovalDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    BackdropDialog::changeEvent(event);
}

void DiscountApprovalDialog::confirm()
{
    // A second confirm, e.g. from Enter, while a request runs is dropped.
    if (m_verifying)
        return;
    const QString pin = m_pin->text();
    const QString reason = m_reason->text().trimmed();
    // Example: reason "  ok  " trims to 2 characters, and PIN "12345" has 5; either keeps the
    // dialog open with kIncomplete.
    if (reason.size() < kApprovalMinimumReasonLength || pin.size() < kApprovalMinimumPinLength) {
        showMessage(kIncomplete);
        return;
    }
    setVerifying(true);
    // Hides any earlier message before the new attempt.
    showMessage(QString());
    runAction(QStringLiteral("verify a discount approval"),
              verify(DiscountApprovalRequest{m_approver->currentData().toString(), pin, reason}));
}

QCoro::Task<> DiscountApprovalDialog::verify(DiscountApprovalRequest request)
{
    const QPointer<DiscountApprovalDialog> self(this);
    std::optional<Json> reply;
    // Any exception from the callback or the server, including the closed-window StateError,
    // leaves reply empty and ends in kFailed.
    try {
        auto approving = m_approve(request);
        reply = co_await std::move(approving);
    } catch (...) {
    }
    // If the dialog was destroyed or already closed during the wait, the reply is dropped
    // untouched.
    if (!self || !isVisible())
        co_return;
    if (reply) {
        const Json& approvalId = jsonMember(*reply, "approvalId");
        // A null approvalId accepts with no id, which approveSaleDiscount then yields as nothing.
        if (approvalId.is_null()) {
            setVerifying(false);
            accept();
            co_return;
        }
        // A string id is kept for approvalId(); any other type falls through to the failure
        // message.
        if (approvalId.is_string()) {
            m_approvalId = fromStdString(approvalId.get<std::string>());
            setVerifying(false);
            accept();
            co_return;
        }
    }
    setVerifying(false);
    showMessage(kFailed);
}

void DiscountApprovalDialog::setVerifying(bool verifying)
{
    m_verifying = verifying;
    // Every input and both buttons follow the flag together.
    for (QWidget* control :
         {static_cast<QWidget*>(m_approver), static_cast<QWidget*>(m_pin), static_cast<QWidget*>(m_reason),
          static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_confirm)})
        control->setEnabled(!verifying);
    // Swaps the confirm label between "Setujui" and "Memverifikasi...".
    retranslate();
}

void DiscountApprovalDialog::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void DiscountApprovalDialog::retranslate()
{
    const QString title = tx(QStringLiteral("Persetujuan Diskon"), QStringLiteral("Discount approval"));
    setWindowTitle(title);
    // The heading is found by object name; if there is none, only the window title changes.
    if (auto* heading = findChild<QLabel*>(QStringLiteral("dialogTitle")))
        heading->setText(title);
    m_cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    m_confirm->setText(m_verifying ? QStringLiteral("Memverifikasi...") : QStringLiteral("Setujui"));
}

}  // namespace tessaly

#include "moc_discount_approval_dialog.cpp"
