#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <QWidget>

class QPushButton;

namespace tessaly::testing {

// A shown, themed top-level window of the given size for a dialog to cover.
class DialogWindow {
public:
    explicit DialogWindow(QSize size = {1280, 800});

    QWidget& widget() { return m_window; }
    QDialog* dialog(const QString& name) { return m_window.findChild<QDialog*>(name); }
    QPushButton* button(const QString& name);
    // A left click on the dimmed backdrop, outside the dialog's card.
    void clickOutside(QDialog* dialog);
    // Saves the window with the dialog over it, and a window over both where given, as
    // <build>/screenshots/<name>.png.
    void saveScreenshot(QDialog* dialog, const QString& name, QWidget* above = nullptr);

private:
    QWidget m_window;
};

}  // namespace tessaly::testing
