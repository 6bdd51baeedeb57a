#pragma once

#include "core/json.h"
#include "domain/master_data.h"
#include "ui/backdrop_dialog.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

// What the approver typed into the dialog: the PIN as typed, the reason trimmed.
struct DiscountApprovalRequest {
    QString approverId;
    QString pin;
    QString reason;
};

// The approval dialog of a manual discount. Editing: the approver, the PIN and the reason can be changed; a PIN of
// fewer than 6 characters or a trimmed reason of fewer than 5 keeps it open with a message. Verifying: every
// control is disabled and "Setujui" reads "Memverifikasi..." until the server answers; a failure returns to
// editing with a message. It closes with the reply's approval id (nothing when the reply has none), or with
// nothing on "Batal" or Escape; a press outside it does not close it.
class DiscountApprovalDialog final : public BackdropDialog {
    Q_OBJECT

public:
    using Approve = std::function<QCoro::Task<Json>(const DiscountApprovalRequest&)>;

    DiscountApprovalDialog(QWidget* window, QList<Cashier> approvers, const QString& discountText, Approve approve);

    std::optional<QString> approvalId() const { return m_approvalId; }
    bool verifying() const { return m_verifying; }

public Q_SLOTS:
    void done(int result) override;
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QList<Cashier> m_approvers;
    Approve m_approve;
    QComboBox* m_approver;
    QLineEdit* m_pin;
    QLineEdit* m_reason;
    QLabel* m_message;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    bool m_verifying = false;
    std::optional<QString> m_approvalId;

    void confirm();
    QCoro::Task<> verify(DiscountApprovalRequest request);
    void setVerifying(bool verifying);
    void showMessage(const QString& text);
    void retranslate();
};

}  // namespace tessaly
