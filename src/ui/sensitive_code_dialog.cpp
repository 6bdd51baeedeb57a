/*
 * Asks for a masked authenticator or recovery code in a modal dialog and returns it through a
 * coroutine. Only the verify button is wired to accept here. askSensitiveActionCode waits for the
 * finished signal, takes the code out of the field whatever the result, and schedules the dialog's
 * deletion, so the typed code does not stay in the widget after a cancel.
 */
#include "ui/sensitive_code_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

const int kDialogWidth = 440;

class SensitiveCodeDialog final : public BackdropDialog {
public:
    SensitiveCodeDialog(QWidget* window, const QString& description)
        : BackdropDialog(window,
                         tx(QStringLiteral("Verifikasi tindakan sensitif"), QStringLiteral("Verify sensitive action")))
    {
        setObjectName(QStringLiteral("sensitiveCodeDialog"));
        auto* body = new QWidget;
        // The body takes the width that setCardWidth returns for the requested 440 px.
        body->setFixedWidth(setCardWidth(kDialogWidth));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        auto* what = new QLabel(description);
        what->setObjectName(QStringLiteral("sensitiveCodeDescription"));
        what->setWordWrap(true);
        column->addWidget(what);
        auto* label = new QLabel(tx(QStringLiteral("Kode Authenticator atau recovery code"),
                                    QStringLiteral("Authenticator or recovery code")));
        theme::setRole(label, "note");
        column->addWidget(label);
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("sensitiveCodeField"));
        // Password echo masks the characters on screen only. text() still returns them until
        // takeCode clears the field.
        m_field->setEchoMode(QLineEdit::Password);
        m_field->setMinimumHeight(theme::kButtonHeight);
        // Recovery codes are not all digits: a text keyboard.
        m_field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        label->setBuddy(m_field);
        column->addWidget(m_field);
        setBody(body);

        const DialogButtons buttons =
            addMainButtons(QStringLiteral("sensitiveCodeCancel"), QStringLiteral("sensitiveCodeVerify"));
        buttons.cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
        buttons.main->setText(tx(QStringLiteral("Verifikasi"), QStringLiteral("Verify")));
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
        m_field->setFocus();
    }

    // Takes the code out of the field, leaving nothing of it behind.
    QString takeCode()
    {
        // Trimmed, so a code pasted with surrounding spaces or a line break comes back without
        // them.
        const QString code = m_field->text().trimmed();
        m_field->clear();
        return code;
    }

private:
    QLineEdit* m_field;
};

}  // namespace

QCoro::Task<std::optional<QString>> askSensitiveActionCode(QWidget* window, QString description)
{
    auto* dialog = new SensitiveCodeDialog(window, description);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // Taken before the result is checked, so the field is cleared on cancel as well as on verify.
    const QString code = dialog->takeCode();
    dialog->deleteLater();
    // Any result other than Accepted gives no value. An accepted empty field still gives an empty
    // string, which the caller has to reject itself.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return code;
}

}  // namespace tessaly
