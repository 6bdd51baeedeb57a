/*
 * Test helpers for the shell tests. They find a visible dialog by object name, save a screenshot
 * of a window with a dialog painted over it, and collect the notice texts that a window shows or
 * has queued.
 */
#include "shell_dialog_support.h"

#include "ui/snack_bar.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace tessaly::testing {

QDialog* shownDialog(QWidget* window, const QString& name)
{
    for (QDialog* dialog : window->findChildren<QDialog*>(name)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

void saveDialogScreenshot(QWidget* window, QDialog* dialog, const QString& name)
{
    // Runs the pending layout requests first, so both grabs show the settled geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, dialog->grab());
    painter.end();
    QDir build(QCoreApplication::applicationDirPath());
    build.mkpath(QStringLiteral("screenshots"));
    picture.save(build.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
    // The second copy is saved only when that folder already exists, because nothing here creates
    // it.
    QDir shots(QStringLiteral("/tmp/shots-shell"));
    if (shots.exists())
        picture.save(shots.filePath(name + QStringLiteral(".png")));
}

QStringList noticesOf(QWidget* window)
{
    QStringList texts;
    // The search starts at the top-level window and skips hidden labels. The queued texts are
    // appended after the shown ones.
    for (QLabel* label : window->window()->findChildren<QLabel*>(QStringLiteral("snackBar"))) {
        if (!label->isHidden())
            texts.append(label->text());
    }
    return texts + queuedSnackBars(window);
}

}  // namespace tessaly::testing
