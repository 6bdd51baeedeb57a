#pragma once

#include "ui/backdrop_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tessaly {

// A dialog of the selling area: a column of content and a row of buttons. Each button ends the dialog with its
// own code (Escape and a press outside end it with 0) unless its check, when it has one, returns false. The
// content is as wide as asked, or narrower when the window leaves less room; buttons that no longer fit side by
// side are stacked, the primary one on top.
class SellingDialog final : public BackdropDialog {
    Q_OBJECT

public:
    SellingDialog(QWidget* window, const QString& title, const QString& objectName, int contentWidth);

    QVBoxLayout* content() const { return m_content; }
    // A button that ends the dialog with `code`; a primary one is the default that Enter presses while enabled.
    QPushButton* addAction(const QString& objectName, const QString& text, int code, bool primary = false,
                           std::function<bool()> check = {});

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_body;
    QVBoxLayout* m_content;
    QBoxLayout* m_actions;
    int m_contentWidth;

    void fitWidth();
    void arrangeActions();
};

// Opens the dialog and waits until it ends; its code. The dialog stays the caller's.
QCoro::Task<int> runSellingDialog(SellingDialog* dialog);

}  // namespace tessaly
