/*
 * Answers a file dialog that the code under test opens and runs modally: the timer, started before
 * the dialog blocks, keeps firing inside the dialog's own event loop every 10 ms until a visible
 * QFileDialog is among the top-level widgets, then hands it to the answer.
 */
#include "support/file_dialog_answers.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

namespace tessaly::testing {

void whenFileDialogShows(std::function<void(QFileDialog&)> answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                poll->deleteLater();
                answer(*dialog);
                return;
            }
        }
    });
    poll->start(10);
}

std::function<void(QFileDialog&)> choosing(const QString& path)
{
    return [path](QFileDialog& dialog) {
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();
    };
}

}  // namespace tessaly::testing
