/*
 * Lays out a selling dialog's body as a content column above a row of buttons. The body's width is
 * set by fitCardToBody both at construction and on every resize. Each time, arrangeActions checks
 * whether the buttons still fit side by side. addAction ties each button to an end code and an
 * optional check. runSellingDialog opens the dialog and awaits its finished signal.
 */
#include "pages/selling/selling_dialog.h"

#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

SellingDialog::SellingDialog(QWidget* window, const QString& title, const QString& objectName, int contentWidth)
    : BackdropDialog(window, title), m_body(new QWidget), m_contentWidth(contentWidth)
{
    setObjectName(objectName);
    // The buttons stand under the content in the body itself, so that they can be stacked when narrow.
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2 * theme::kGrid);
    m_content = new QVBoxLayout;
    m_content->setSpacing(theme::kGrid);
    column->addLayout(m_content, 1);
    m_actions = new QBoxLayout(QBoxLayout::LeftToRight);
    m_actions->setSpacing(theme::kGrid);
    // The leading stretch pushes the buttons to the right. When stacked bottom-to-top, the last
    // added button (usually the primary) ends up on top.
    m_actions->addStretch();
    column->addLayout(m_actions);
    setBody(m_body);
    fitWidth();
}

void SellingDialog::resizeEvent(QResizeEvent* event)
{
    fitWidth();
    BackdropDialog::resizeEvent(event);
}

void SellingDialog::fitWidth()
{
    m_body->setFixedWidth(fitCardToBody(m_contentWidth));
    arrangeActions();
}

// Adds each button's hinted width plus one spacing. For buttons of 120 and 160 with spacing 8 that
// is 296, so a body narrower than 296 stacks them.
void SellingDialog::arrangeActions()
{
    int needed = 0;
    for (int i = 0; i < m_actions->count(); ++i) {
        if (const QWidget* button = m_actions->itemAt(i)->widget())
            needed += button->sizeHint().width() + m_actions->spacing();
    }
    m_actions->setDirection(needed > m_body->width() ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
}

QPushButton* SellingDialog::addAction(const QString& objectName, const QString& text, int code, bool primary,
                                      std::function<bool()> check)
{
    auto* button = new QPushButton(escapeMnemonic(text));
    button->setObjectName(objectName);
    button->setMinimumHeight(40);
    theme::setRole(button, primary ? "primary" : "text");
    m_actions->addWidget(button);
    arrangeActions();
    setEnterRule(button, primary);
    // A button without a check ends the dialog at once. With one, only a true result ends it.
    connect(button, &QPushButton::clicked, this, [this, code, check = std::move(check)] {
        if (!check || check())
            done(code);
    });
    return button;
}

QCoro::Task<int> runSellingDialog(SellingDialog* dialog)
{
    // open() instead of exec() keeps the event loop running; the coroutine resumes with the code
    // passed to done().
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    co_return co_await std::move(finished);
}

}  // namespace tessaly

#include "moc_selling_dialog.cpp"
