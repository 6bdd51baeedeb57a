/*
 * Gives dialog tests a themed, shown window named posApp to open dialogs over, a way to press the
 * backdrop, and a way to save a screenshot of the window with the dialog drawn on it. The
 * constructor applies the theme and shows the window, so this happens before any dialog opens over
 * it.
 */
#include "dialog_test_support.h"

#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

namespace tessaly::testing {

DialogWindow::DialogWindow(QSize size)
{
    theme::applyTheme();
    m_window.setObjectName(QStringLiteral("posApp"));
    m_window.resize(size);
    m_window.show();
}

QPushButton* DialogWindow::button(const QString& name)
{
    return m_window.findChild<QPushButton*>(name);
}

void DialogWindow::clickOutside(QDialog* dialog)
{
    // The press goes to the dialog widget itself at (4, 4), near its top-left corner.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
}

void DialogWindow::saveScreenshot(QDialog* dialog, const QString& name, QWidget* above)
{
    // Lays out what changed since the last pass (a button's new text) without running other queued work.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture = m_window.grab();
    QPainter painter(&picture);
    // The dialog is drawn from the window's corner, while above is placed at its own pos() mapped
    // from global coordinates.
    painter.drawPixmap(0, 0, dialog->grab());
    if (above)
        painter.drawPixmap(m_window.mapFromGlobal(above->pos()), above->grab());
    painter.end();
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    // Pictures go to a screenshots folder beside the test executable, named after the given name
    // with .png added, replacing any earlier file of that name.
    picture.save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

}  // namespace tessaly::testing
