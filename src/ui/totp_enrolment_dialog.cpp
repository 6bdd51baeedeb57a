/*
 * Builds the dialog that shows an authenticator enrolment and collects the first code from it. The
 * private dialog class puts a scrollable column inside the BackdropDialog card. Each copy control
 * hands its text to the caller's copy callback, and the Confirm button goes through a six-digit
 * check. askTotpEnrolmentCode opens the dialog without blocking and waits for its finished signal.
 * It then takes the code out of the field, schedules the dialog's deletion and returns the code
 * only when the result was Accepted.
 */
#include "ui/totp_enrolment_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

const int kTotpDialogWidth = 620;
const int kCodeLength = 6;
// Room for the secret, the codes and the field on a 768 px high screen; more scrolls.
const int kMostBodyHeight = 420;

// A read-only label for the secret or the codes. The fixed-pitch system font keeps similar
// characters apart, and word wrap stops long text from widening the column past the fixed body
// width.
QLabel* selectableMono(const QString& text, const QString& name)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

// A flat text-role button with the primary-coloured copy icon, used for the link and the recovery
// codes.
QPushButton* copyButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(iconNamed(QStringLiteral("content_copy"), theme::kPrimary), text);
    button->setObjectName(name);
    theme::setRole(button, "text");
    return button;
}

// Lives only inside askTotpEnrolmentCode, which builds it, awaits it and then reads the code
// through takeCode.
class TotpEnrolmentDialog final : public BackdropDialog {
public:
    TotpEnrolmentDialog(QWidget* window, const TotpEnrolment& enrolment,
                        const std::function<void(const QString&)>& copy)
        : BackdropDialog(window, tx(QStringLiteral("Hubungkan Authenticator"), QStringLiteral("Connect Authenticator")))
    {
        setObjectName(QStringLiteral("totpEnrolmentDialog"));
        // A stray click beside the card must not throw away a secret the user may not have stored
        // yet.
        setClosesOnOutsidePress(false);
        // The returned body width later fixes both the scroll area and its content, so wrapped
        // labels lay out at the card's real width.
        const int bodyWidth = setCardWidth(kTotpDialogWidth);

        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // One grid step (8 px) of right margin keeps the text clear of the vertical scroll bar
        // when it appears.
        column->setContentsMargins(0, 0, theme::kGrid, 0);
        column->setSpacing(theme::kGrid);
        auto* intro = new QLabel(tx(QStringLiteral("Masukkan secret berikut ke aplikasi Authenticator:"),
                                    QStringLiteral("Enter this secret in your Authenticator app:")));
        intro->setWordWrap(true);
        column->addWidget(intro);
        auto* secretRow = new QHBoxLayout;
        secretRow->addWidget(selectableMono(enrolment.secret, QStringLiteral("totpSecret")), 1);
        auto* copySecret = new QToolButton;
        copySecret->setObjectName(QStringLiteral("totpCopySecret"));
        copySecret->setIcon(iconNamed(QStringLiteral("content_copy"), theme::kPrimary));
        copySecret->setToolTip(tx(QStringLiteral("Salin secret"), QStringLiteral("Copy secret")));
        copySecret->setAutoRaise(true);
        // Copied into a local so the lambda captures its own string, which stays valid after the
        // constructor's enrolment reference is gone.
        const QString secret = enrolment.secret;
        connect(copySecret, &QToolButton::clicked, this, [copy, secret] { copy(secret); });
        secretRow->addWidget(copySecret);
        column->addLayout(secretRow);
        // The link control exists only when the server sent a link; the otpauth URI may be empty.
        if (!enrolment.otpAuthUri.isEmpty()) {
            auto* copyLink = copyButton(tx(QStringLiteral("Salin tautan otpauth"), QStringLiteral("Copy otpauth link")),
                                        QStringLiteral("totpCopyLink"));
            const QString link = enrolment.otpAuthUri;
            connect(copyLink, &QPushButton::clicked, this, [copy, link] { copy(link); });
            column->addWidget(copyLink, 0, Qt::AlignLeft);
        }

        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kBorder.name()));
        column->addWidget(divider);
        auto* heading = new QLabel(tx(QStringLiteral("Recovery code — simpan di tempat aman:"),
                                      QStringLiteral("Recovery codes — store them securely:")));
        heading->setWordWrap(true);
        column->addWidget(heading);
        // The same newline-joined string is both shown and copied, so the clipboard text matches
        // the screen line for line.
        const QString codes = enrolment.recoveryCodes.join(QLatin1Char('\n'));
        column->addWidget(selectableMono(codes, QStringLiteral("totpRecoveryCodes")));
        auto* copyCodes = copyButton(tx(QStringLiteral("Salin recovery code"), QStringLiteral("Copy recovery codes")),
                                     QStringLiteral("totpCopyRecoveryCodes"));
        connect(copyCodes, &QPushButton::clicked, this, [copy, codes] { copy(codes); });
        column->addWidget(copyCodes, 0, Qt::AlignLeft);

        auto* label = new QLabel(tx(QStringLiteral("Kode 6 digit"), QStringLiteral("6-digit code")));
        theme::setRole(label, "note");
        column->addWidget(label);
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("totpCodeField"));
        // Password echo hides the code on screen, and the length limit stops input at six
        // characters.
        m_field->setEchoMode(QLineEdit::Password);
        m_field->setMaxLength(kCodeLength);
        m_field->setMinimumHeight(theme::kButtonHeight);
        m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
        label->setBuddy(m_field);
        column->addWidget(m_field);

        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("totpScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(content);
        // The viewport, the content and the stylesheet below are all made transparent, so the
        // card's own background shows through the scroll area.
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        scroll->setFixedWidth(bodyWidth);
        // The content width must be fixed before sizeHint is read, or wrapped labels would report
        // their height at an unconstrained width. For example, a 300 px hint gives a 300 px area
        // with no scrolling, while 500 px is capped at 420 and scrolls.
        content->setFixedWidth(bodyWidth);
        scroll->setFixedHeight(std::min(content->sizeHint().height(), kMostBodyHeight));
        setBody(scroll);

        const DialogButtons buttons = addMainButtons(QStringLiteral("totpLater"), QStringLiteral("totpConfirm"));
        buttons.cancel->setText(tx(QStringLiteral("Nanti"), QStringLiteral("Later")));
        buttons.main->setText(tx(QStringLiteral("Konfirmasi"), QStringLiteral("Confirm")));
        // Confirm accepts only through confirmIfComplete; with fewer than six digits the dialog
        // stays open and the field keeps its text.
        connect(buttons.main, &QPushButton::clicked, this, &TotpEnrolmentDialog::confirmIfComplete);
        m_field->setFocus();
    }

    // Clears the field as it reads it, so the code does not stay in the widget while the dialog
    // waits for deletion.
    QString takeCode()
    {
        const QString code = m_field->text().trimmed();
        m_field->clear();
        return code;
    }

private:
    QLineEdit* m_field;

    // The anchored pattern needs exactly six ASCII digits after trimming. "123456" accepts, while
    // "12345" and "12a456" leave the dialog open.
    void confirmIfComplete()
    {
        // Static, so the pattern is compiled once and shared by every dialog.
        static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
        if (sixDigits.match(m_field->text().trimmed()).hasMatch())
            accept();
    }
};

}  // namespace

QCoro::Task<std::optional<QString>> askTotpEnrolmentCode(QWidget* window, TotpEnrolment enrolment,
                                                         std::function<void(const QString&)> copy)
{
    auto* dialog = new TotpEnrolmentDialog(window, enrolment, copy);
    // open() returns at once; the wait happens through the finished signal awaited below.
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // The code is taken before the result is checked, so the field is emptied whether the user
    // confirmed or not.
    const QString code = dialog->takeCode();
    // deleteLater rather than delete, because the dialog's finished signal may still be being
    // delivered.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return code;
}

}  // namespace tessaly
