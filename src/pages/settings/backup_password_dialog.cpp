/*
 * Builds the modal password dialog used by the backup flows and turns its answer into a coroutine
 * result. The constructor lays out one masked field with a reveal toggle, and when creating also a
 * repeat field and a mismatch note. Every edit or toggle runs updateState, which derives the echo
 * mode, the icon, the mismatch note and whether the confirm button is enabled, the last through
 * backupPasswordAccepted. answerOf opens the dialog, awaits its finished signal, and takes the
 * password out of the fields before scheduling deletion. askBackupPassword and
 * askAutomaticBackupPassword map that result to an optional answer, and the latter also recognises
 * the clear result.
 */
#include "pages/settings/backup_password_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

namespace tessaly {

namespace {

const int kPasswordDialogWidth = 440;
// The shortest password the creating mode accepts; the opening mode accepts this length or an
// empty field.
const int kLeastPasswordLength = 8;
// The dialog's result when the stored password is to be cleared.
const int kClearPasswordResult = 2;

// Makes a masked field for a secret. The input method hints ask the platform keyboard not to
// store, predict or capitalise what is typed. The caller's layout takes ownership.
QLineEdit* passwordField(const char* objectName)
{
    auto* field = new QLineEdit;
    field->setObjectName(QLatin1String(objectName));
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumHeight(theme::kButtonHeight);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return field;
}

class BackupPasswordDialog final : public BackdropDialog {
public:
    // offersClear adds the clear button; only askAutomaticBackupPassword passes it, and only when
    // a password is already stored.
    BackupPasswordDialog(QWidget* window, BackupPasswordMode mode, bool offersClear = false)
        : BackdropDialog(window, mode == BackupPasswordMode::Creating ? QStringLiteral("Lindungi Backup")
                                                                      : QStringLiteral("Buka Backup Terenkripsi")),
          m_mode(mode)
    {
        setObjectName(QStringLiteral("backupPasswordDialog"));
        // With outside presses ignored, a stray click on the backdrop cannot close the dialog and
        // drop a half-typed password.
        setClosesOnOutsidePress(false);
        const bool creating = mode == BackupPasswordMode::Creating;
        auto* body = new QWidget;
        body->setFixedWidth(fitCardToBody(kPasswordDialogWidth));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        auto* guidance = new QLabel(
            creating ? QStringLiteral("Gunakan kata sandi minimal 8 karakter. Kata sandi diperlukan saat pemulihan.")
                     : QStringLiteral("Masukkan kata sandi backup manual, atau kosongkan untuk backup otomatis "
                                      "aplikasi."));
        guidance->setObjectName(QStringLiteral("backupPasswordGuidance"));
        guidance->setWordWrap(true);
        column->addWidget(guidance);

        auto* label = new QLabel(creating ? QStringLiteral("Kata sandi *") : QStringLiteral("Kata sandi (opsional)"));
        theme::setRole(label, "note");
        column->addWidget(label);
        m_password = passwordField("backupPasswordField");
        label->setBuddy(m_password);
        m_reveal = new QToolButton;
        m_reveal->setObjectName(QStringLiteral("backupPasswordReveal"));
        m_reveal->setCheckable(true);
        m_reveal->setAutoRaise(true);
        // Without focus, the toggle leaves the caret in the password field when clicked and stays
        // out of the Tab order between the fields.
        m_reveal->setFocusPolicy(Qt::NoFocus);
        m_reveal->setMinimumSize(theme::kButtonHeight, theme::kButtonHeight);
        auto* passwordLine = new QHBoxLayout;
        passwordLine->setSpacing(theme::kGrid / 2);
        passwordLine->addWidget(m_password, 1);
        passwordLine->addWidget(m_reveal);
        column->addLayout(passwordLine);

        if (creating) {
            auto* repeatLabel = new QLabel(QStringLiteral("Ulangi kata sandi *"));
            theme::setRole(repeatLabel, "note");
            column->addWidget(repeatLabel);
            m_repeat = passwordField("backupPasswordRepeat");
            repeatLabel->setBuddy(m_repeat);
            column->addWidget(m_repeat);
            m_mismatch = new QLabel(QStringLiteral("Kata sandi belum sama"));
            m_mismatch->setObjectName(QStringLiteral("backupPasswordMismatch"));
            theme::setRole(m_mismatch, "error");
            column->addWidget(m_mismatch);
            // Only the creating mode has a repeat field, so its signal is wired here; the password
            // field is wired further down for both modes.
            connect(m_repeat, &QLineEdit::textChanged, this, [this] { updateState(); });
        }
        setBody(body);

        if (offersClear) {
            auto* clear = new QPushButton(tx(QStringLiteral("Hapus kata sandi"), QStringLiteral("Clear password")));
            clear->setObjectName(QStringLiteral("backupPasswordClear"));
            theme::setRole(clear, "text");
            // Finishes with a result that is neither Accepted nor Rejected, so
            // askAutomaticBackupPassword can tell a clear request from a cancel.
            connect(clear, &QPushButton::clicked, this, [this] { done(kClearPasswordResult); });
            addButton(clear);
        }
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("backupPasswordCancel"), QStringLiteral("backupPasswordConfirm"));
        m_confirm = buttons.main;
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        m_confirm->setText(creating ? QStringLiteral("Lanjutkan") : QStringLiteral("Buka"));
        // Accepts only while the button is enabled, which is the state updateState last derived
        // from backupPasswordAccepted.
        connect(m_confirm, &QPushButton::clicked, this, [this] {
            if (m_confirm->isEnabled())
                accept();
        });
        connect(m_password, &QLineEdit::textChanged, this, [this] { updateState(); });
        connect(m_reveal, &QToolButton::toggled, this, [this] { updateState(); });
        // Runs once before the dialog is shown so the initial state is right. An empty creating
        // form starts disabled because 0 < 8, while an empty opening form starts enabled.
        updateState();
        m_password->setFocus();
    }

    // Takes the password out of the fields, leaving nothing of it behind.
    QString takePassword()
    {
        const QString password = m_password->text();
        // The dialog lives on until deleteLater runs, so both fields are emptied as soon as the
        // text has been read.
        m_password->clear();
        if (m_repeat)
            m_repeat->clear();
        return password;
    }

private:
    BackupPasswordMode m_mode;
    QLineEdit* m_password;
    // Null in the opening mode, like m_mismatch; every use checks m_repeat first.
    QLineEdit* m_repeat = nullptr;
    QLabel* m_mismatch = nullptr;
    QToolButton* m_reveal;
    // Stays null until the main buttons exist, which is why updateState checks it.
    QPushButton* m_confirm = nullptr;

    // Rebuilds the whole view from the current entries instead of reacting to one change, so the
    // order of the signals does not matter. Example when creating: "abcdefgh" with repeat
    // "abcdefg" shows the note and disables confirm. With the repeat still empty the note is
    // hidden, but confirm stays disabled.
    void updateState()
    {
        const bool shown = m_reveal->isChecked();
        const QLineEdit::EchoMode echo = shown ? QLineEdit::Normal : QLineEdit::Password;
        m_password->setEchoMode(echo);
        m_reveal->setIcon(
            iconNamed(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), theme::kMutedText));
        m_reveal->setToolTip(shown ? tx(QStringLiteral("Sembunyikan kata sandi"), QStringLiteral("Hide password"))
                                   : tx(QStringLiteral("Tampilkan kata sandi"), QStringLiteral("Show password")));
        const QString repeat = m_repeat ? m_repeat->text() : QString();
        if (m_repeat) {
            m_repeat->setEchoMode(echo);
            // The note stays hidden until something is typed in the repeat field, so an untouched
            // field is not flagged.
            m_mismatch->setVisible(!repeat.isEmpty() && repeat != m_password->text());
        }
        if (m_confirm)
            m_confirm->setEnabled(backupPasswordAccepted(m_mode, m_password->text(), repeat));
    }
};

// Shows the dialog and waits: its result and the password taken out of it.
QCoro::Task<std::pair<int, QString>> answerOf(BackupPasswordDialog* dialog)
{
    // open() returns at once, so the finished awaitable is created before the dialog can finish.
    // The dialog is freed with deleteLater rather than deleted, and only after the password has
    // been taken.
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    QString password = dialog->takePassword();
    dialog->deleteLater();
    co_return std::pair{result, std::move(password)};
}

}  // namespace

// Length is counted in UTF-16 units of the QString. Opening: "" and "abcdefgh" pass, "abc" fails.
// Creating: the password must reach 8 and equal the repeat exactly.
bool backupPasswordAccepted(BackupPasswordMode mode, const QString& password, const QString& repeat)
{
    if (mode == BackupPasswordMode::Opening)
        return password.isEmpty() || password.size() >= kLeastPasswordLength;
    return password.size() >= kLeastPasswordLength && password == repeat;
}

QCoro::Task<std::optional<AutomaticPasswordAnswer>> askAutomaticBackupPassword(QWidget* window, bool passwordSet)
{
    auto asking = answerOf(new BackupPasswordDialog(window, BackupPasswordMode::Creating, passwordSet));
    const auto [result, password] = co_await std::move(asking);
    // kClearPasswordResult is 2, distinct from Rejected (0) and Accepted (1). It is tested first
    // so that a clear is never read as a cancel.
    if (result == kClearPasswordResult)
        co_return AutomaticPasswordAnswer{true, {}};
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // The password is passed on as typed; nothing here trims it.
    co_return AutomaticPasswordAnswer{false, password};
}

QCoro::Task<std::optional<QString>> askBackupPassword(QWidget* window, BackupPasswordMode mode)
{
    auto asking = answerOf(new BackupPasswordDialog(window, mode));
    const auto [result, password] = co_await std::move(asking);
    // Anything but Accepted, including Escape, yields no password.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return password;
}

}  // namespace tessaly
