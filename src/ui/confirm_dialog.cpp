/*
 * Builds a yes-or-no question as a BackdropDialog: a wrapping text body of fixed width, an
 * optional cancel button and a confirm button named after the question. Enter presses cancel.
 * askConfirmation opens the dialog without blocking, awaits its finished signal and turns the
 * result code into a bool.
 */
#include "ui/confirm_dialog.h"

#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

const int kTextWidth = 400;

class ConfirmDialog final : public BackdropDialog {
public:
    ConfirmDialog(QWidget* window, const ConfirmQuestion& question) : BackdropDialog(window, question.title)
    {
        // The object name is also the prefix of both button names, e.g. "delete" gives
        // deleteCancel and deleteConfirm.
        setObjectName(question.name);
        setClosesOnOutsidePress(question.closesOnOutsidePress);
        auto* text = new QLabel(question.text);
        text->setObjectName(QStringLiteral("confirmText"));
        text->setWordWrap(true);
        text->setFixedWidth(kTextWidth);
        setBody(text);

        // The safe answer is the one a stray Enter gives.
        const DialogButtons buttons = addMainButtons(
            question.cancelText.isEmpty() ? QString() : QString(question.name + QStringLiteral("Cancel")),
            question.name + QStringLiteral("Confirm"), EnterPresses::Cancel);
        // The texts are set here because addMainButtons leaves both of them to the caller.
        if (buttons.cancel)
            buttons.cancel->setText(escapeMnemonic(question.cancelText));
        buttons.main->setText(escapeMnemonic(question.confirmText));
        if (!question.confirmIcon.isEmpty())
            buttons.main->setIcon(iconNamed(question.confirmIcon, Qt::white));
        if (question.confirmColour.isValid())
            buttons.main->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; }").arg(question.confirmColour.name()));
        // Only the confirm button accepts; every other way out rejects through BackdropDialog.
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
        (buttons.cancel ? buttons.cancel : buttons.main)->setFocus();
    }
};

}  // namespace

QCoro::Task<bool> askConfirmation(QWidget* window, ConfirmQuestion question)
{
    auto* dialog = new ConfirmDialog(window, question);
    // open shows the dialog modally but returns at once, so the coroutine suspends on finished
    // instead of running a nested loop as exec would.
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    dialog->deleteLater();
    // Any result but Accepted, such as Escape or a press outside the card, answers false.
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly
