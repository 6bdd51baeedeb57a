#pragma once

#include "domain/master_data.h"
#include "ui/backdrop_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tessaly {

class FormField;
class UserAvatar;
class Workspace;

// What the users dialog is opened with; worked out once from the user list when it opens.
struct CashierDialogSetup {
    // Nothing for a new account.
    std::optional<Cashier> existing;
    // The signed-in user is an owner.
    bool signedInIsOwner = false;
    // The signed-in user is an administrator and no account is an owner: the first owner may be made.
    bool firstOwnerCase = false;
    // The account is the signed-in user's own: role and active switch are locked.
    bool ownAccount = false;
};

// What the user entered; the name and PIN as typed.
struct CashierForm {
    QString name;
    QString pin;
    QString role;
    bool active = true;
    // The reduced copy of a photo chosen in the dialog.
    std::optional<QString> photo;
};

// The add and edit dialog of a user account, 560 pixels wide and scrollable: avatar with the photo button, name,
// PIN (digits only, hidden), role picker with the chosen role's description and the owner note, and the active
// switch. "Simpan" is enabled while the trimmed name is not empty and the PIN is empty on an existing account or
// has at least 6 characters. Accepted by "Simpan"; the caller checks the rest.
class CashierDialog final : public BackdropDialog {
    Q_OBJECT

public:
    CashierDialog(QWidget* window, Workspace& workspace, CashierDialogSetup setup);

    CashierForm form() const;
    QPushButton* saveButton() const { return m_save; }
    QCoro::Task<> choosePhoto();

Q_SIGNALS:
    // A chosen picture could not be read; the text is for a notice.
    void photoRefused(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    Workspace& m_workspace;
    CashierDialogSetup m_setup;
    UserAvatar* m_avatar;
    QPushButton* m_photoButton;
    FormField* m_name;
    FormField* m_pin;
    QComboBox* m_role;
    QLabel* m_roleDescription;
    QLabel* m_ownerNote;
    QCheckBox* m_active;
    QLabel* m_activeNote;
    QPushButton* m_cancel;
    QPushButton* m_save;
    std::optional<QString> m_photo;

    bool ownerSelectable() const;
    void updateSaveButton();
    void retranslate();
};

}  // namespace tessaly
