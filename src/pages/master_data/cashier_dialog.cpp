/*
 * Builds the add and edit dialog for a user account and returns what was entered. The constructor
 * lays the fields out inside a scroll area: avatar and photo button, name, PIN, role picker with
 * its description, the owner note, and the active switch. Save is wired to `accept`. Edits to name
 * and PIN call `updateSaveButton`, which enables or disables Save. `choosePhoto` runs from the
 * photo button and either sets `m_photo` and the avatar or emits `photoRefused`. `form()` reads
 * the widgets back after the dialog closes, and `retranslate` resets the button texts on every
 * language change.
 */
#include "pages/master_data/cashier_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "pages/master_data/user_account_rules.h"
#include "pages/parties/photo_picker.h"
#include "pages/parties/user_avatar.h"
#include "platform/platform_services.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kCardWidth = 560;
constexpr int kAvatarRadius = 26;
constexpr int kMinimumPinLength = 6;
constexpr int kPhotoWidth = 800;
constexpr int kPhotoQuality = 82;

// Makes the muted, word-wrapping labels used for the role description and the account notes; the
// object name lets each one be found by name.
QLabel* noteLabel(const char* objectName)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    theme::setRole(label, "muted");
    return label;
}

}  // namespace

CashierDialog::CashierDialog(QWidget* window, Workspace& workspace, CashierDialogSetup setup)
    : BackdropDialog(window, setup.existing ? QStringLiteral("Edit Pengguna") : QStringLiteral("Tambah Pengguna")),
      m_workspace(workspace),
      m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("cashierDialog"));
    const bool editing = m_setup.existing.has_value();
    // The width returned here is the card's usable body width; it fixes the scroll area's width
    // further down.
    const int bodyWidth = setCardWidth(kCardWidth);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cashierDialogFields"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, theme::kGrid, 0);
    column->setSpacing(2 * theme::kGrid);

    auto* photoRow = new QHBoxLayout;
    photoRow->setSpacing(2 * theme::kGrid);
    // A new account passes an empty id, so the avatar has no stored user to show.
    m_avatar = new UserAvatar(workspace, editing ? m_setup.existing->id : QString(), kAvatarRadius);
    m_photoButton = new QPushButton(iconNamed(QStringLiteral("photo_camera"), theme::kPrimary), QString());
    m_photoButton->setObjectName(QStringLiteral("cashierPhotoButton"));
    theme::setRole(m_photoButton, "outlined");
    photoRow->addWidget(m_avatar);
    photoRow->addWidget(m_photoButton);
    photoRow->addStretch(1);
    column->addLayout(photoRow);

    FieldOptions nameOptions;
    nameOptions.onChanged = [this](const QString&) { updateSaveButton(); };
    m_name = new FormField(QStringLiteral("Nama"), nameOptions);
    m_name->setObjectName(QStringLiteral("cashierName"));
    m_name->setText(editing ? m_setup.existing->name : QString());
    column->addWidget(m_name);

    FieldOptions pinOptions;
    pinOptions.number = true;
    pinOptions.secret = true;
    pinOptions.onChanged = [this](const QString&) { updateSaveButton(); };
    // When editing, an empty PIN means the stored PIN stays; `updateSaveButton` accepts an empty
    // PIN only in that case.
    m_pin = new FormField(editing ? QStringLiteral("PIN baru (kosongkan jika tidak diubah)") : QStringLiteral("PIN"),
                          pinOptions);
    m_pin->setObjectName(QStringLiteral("cashierPin"));
    column->addWidget(m_pin);

    m_role = new QComboBox;
    m_role->setObjectName(QStringLiteral("cashierRole"));
    for (const QString& role : accountRoles())
        m_role->addItem(role, role);
    // Unless the signed-in user is an owner or this is the first-owner case, entry 0 is relabelled
    // as owner-only and disabled. The disabling only happens when the model is a
    // `QStandardItemModel`, which is `QComboBox`'s default model.
    if (!ownerSelectable()) {
        m_role->setItemText(0, QStringLiteral("Pemilik (hanya oleh Pemilik)"));
        if (auto* items = qobject_cast<QStandardItemModel*>(m_role->model()))
            items->item(0)->setEnabled(false);
    }
    // Selects the entry for `pickerRoleOf` of the account's role, or of an empty role for a new
    // account. If `indexOf` gives -1, `setCurrentIndex` leaves no entry selected.
    m_role->setCurrentIndex(int(accountRoles().indexOf(pickerRoleOf(editing ? m_setup.existing->role : QString()))));
    // A user editing their own account cannot change their role; the active switch below is locked
    // the same way.
    m_role->setEnabled(!m_setup.ownAccount);
    column->addWidget(captionedField(QStringLiteral("Level akses / peran pengguna"), m_role));
    m_roleDescription = noteLabel("cashierRoleDescription");
    column->addWidget(m_roleDescription);
    // The description follows every later selection. The next line fills it once for the entry
    // chosen before this connection existed.
    connect(m_role, &QComboBox::currentIndexChanged, this,
            [this] { m_roleDescription->setText(roleDescription(m_role->currentData().toString())); });
    m_roleDescription->setText(roleDescription(m_role->currentData().toString()));

    m_ownerNote = noteLabel("cashierOwnerNote");
    // The first-owner text wins over the owner-only text. When neither applies the label stays
    // empty and is hidden.
    if (m_setup.firstOwnerCase)
        m_ownerNote->setText(QStringLiteral("Pemilik pertama memerlukan verifikasi TOTP Admin saat disimpan."));
    else if (!m_setup.signedInIsOwner)
        m_ownerNote->setText(QStringLiteral("Untuk menambah atau mengubah akun Pemilik, masuk dengan akun Pemilik."));
    m_ownerNote->setVisible(!m_ownerNote->text().isEmpty());
    column->addWidget(m_ownerNote);

    m_active = new QCheckBox;
    m_active->setObjectName(QStringLiteral("cashierActive"));
    // New accounts start active.
    m_active->setChecked(editing ? m_setup.existing->active : true);
    m_active->setEnabled(!m_setup.ownAccount);
    m_active->setMinimumHeight(theme::kButtonHeight);
    m_activeNote = noteLabel("cashierActiveNote");
    m_activeNote->setText(QStringLiteral("Akun nonaktif belum dapat digunakan untuk masuk."));
    auto* activeBlock = new QVBoxLayout;
    activeBlock->setSpacing(0);
    activeBlock->addWidget(m_active);
    activeBlock->addWidget(m_activeNote);
    column->addLayout(activeBlock);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cashierDialogScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(bodyWidth);
    // The fields stand on the card itself.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#cashierDialogFields "
                       "{ background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // The minimum height is capped at 480, so a taller form scrolls instead of growing the dialog.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 480));
    setBody(scroll);

    const DialogButtons buttons =
        addMainButtons(QStringLiteral("cashierDialogCancel"), QStringLiteral("cashierDialogSave"));
    m_cancel = buttons.cancel;
    m_save = buttons.main;
    // Save only accepts the dialog; checks beyond the enable rule are left to the caller.
    connect(m_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_photoButton, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("choose a user photo"), choosePhoto()); });

    setTabOrder(m_photoButton, m_name);
    setTabOrder(m_name, m_pin);
    setTabOrder(m_pin, m_role);
    setTabOrder(m_role, m_active);
    setTabOrder(m_active, m_cancel);
    setTabOrder(m_cancel, m_save);

    // Must run after `addMainButtons`, because it sets the cancel and save texts.
    // `updateSaveButton` then sets Save's first state, which is disabled for an empty name.
    retranslate();
    updateSaveButton();
    m_name->setFocus();
}

// The photo field stays empty unless `choosePhoto` finished with a picture.
CashierForm CashierDialog::form() const
{
    return {m_name->text(), m_pin->text(), m_role->currentData().toString(), m_active->isChecked(), m_photo};
}

QCoro::Task<> CashierDialog::choosePhoto()
{
    // The dialog may be closed and destroyed while the picker is awaited; this guard is checked
    // before any member is touched afterwards.
    const QPointer<CashierDialog> self(this);
    FileSelector* files = m_workspace.plugins().fileSelector;
    // Without a file selector plugin the button does nothing.
    if (!files)
        co_return;
    std::optional<QString> picked;
    QString refusal;
    try {
        auto picking = pickPhoto(*files, m_workspace.platform().temporaryDir(),
                                 tx(QStringLiteral("Pilih Foto Pengguna"), QStringLiteral("Choose User Photo")),
                                 kPhotoWidth, kPhotoQuality);
        picked = co_await std::move(picking);
    } catch (const AppError& error) {
        refusal = error.message();
    }
    if (!self)
        co_return;
    if (!refusal.isEmpty()) {
        Q_EMIT photoRefused(refusal);
        co_return;
    }
    // An empty result leaves the current photo and avatar as they were.
    if (!picked)
        co_return;
    m_photo = picked;
    m_avatar->showPicture(*picked);
}

bool CashierDialog::ownerSelectable() const
{
    return m_setup.signedInIsOwner || m_setup.firstOwnerCase;
}

void CashierDialog::updateSaveButton()
{
    const QString pin = m_pin->text();
    // Example: editing with an empty PIN gives ready; a new account with "12345" (5 characters) is
    // not ready; "123456" is. A name of only spaces trims to empty, so Save stays off whatever the
    // PIN is.
    const bool pinReady = (pin.isEmpty() && m_setup.existing) || pin.size() >= kMinimumPinLength;
    m_save->setEnabled(!m_name->text().trimmed().isEmpty() && pinReady);
}

void CashierDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    BackdropDialog::changeEvent(event);
}

// Only these four texts follow the language; the field labels and notes stay as set in the
// constructor.
void CashierDialog::retranslate()
{
    m_photoButton->setText(tx(QStringLiteral("Pilih Foto Pengguna"), QStringLiteral("Choose User Photo")));
    m_active->setText(tx(QStringLiteral("Akun aktif"), QStringLiteral("Active account")));
    m_cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    m_save->setText(tx(QStringLiteral("Simpan"), QStringLiteral("Save")));
}

}  // namespace tessaly

#include "moc_cashier_dialog.cpp"
