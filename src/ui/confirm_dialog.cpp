#include "ui/confirm_dialog.h"

#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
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
        setObjectName(question.name);
        setClosesOnOutsidePress(question.closesOnOutsidePress);
        auto* text = new QLabel(question.text);
        text->setObjectName(QStringLiteral("confirmText"));
        text->setWordWrap(true);
        text->setFixedWidth(kTextWidth);
        setBody(text);

        QPushButton* cancel = nullptr;
        if (!question.cancelText.isEmpty()) {
            cancel = new QPushButton(question.cancelText);
            cancel->setObjectName(question.name + QStringLiteral("Cancel"));
            theme::setRole(cancel, "text");
            connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
            addButton(cancel);
        }
        auto* confirm = new QPushButton(question.confirmText);
        confirm->setObjectName(question.name + QStringLiteral("Confirm"));
        theme::setRole(confirm, "primary");
        if (!question.confirmIcon.isEmpty())
            confirm->setIcon(iconNamed(question.confirmIcon, Qt::white));
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
        addButton(confirm);

        // The safe answer is the one a stray Enter gives.
        QPushButton* safe = cancel ? cancel : confirm;
        safe->setDefault(true);
        safe->setFocus();
    }
};

}  // namespace

QCoro::Task<bool> askConfirmation(QWidget* window, ConfirmQuestion question)
{
    auto* dialog = new ConfirmDialog(window, question);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

}  // namespace tessaly
