#include "pages/selling/selling_dialog.h"

#include "ui/theme/theme.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace tessaly {

SellingDialog::SellingDialog(QWidget* window, const QString& title, const QString& objectName, int contentWidth)
    : BackdropDialog(window, title), m_body(new QWidget), m_contentWidth(contentWidth)
{
    setObjectName(objectName);
    m_content = new QVBoxLayout(m_body);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(theme::kGrid);
    setBody(m_body);
    fitWidth(width());
}

void SellingDialog::resizeEvent(QResizeEvent* event)
{
    fitWidth(event->size().width());
    BackdropDialog::resizeEvent(event);
}

void SellingDialog::fitWidth(int dialogWidth)
{
    const QMargins margins = layout()->contentsMargins();
    const int widestCard = dialogWidth - margins.left() - margins.right();
    const int room = setCardWidth(widestCard);
    const int bodyWidth = std::clamp(room, 0, m_contentWidth);
    setCardWidth(widestCard - (room - bodyWidth));
    m_body->setFixedWidth(bodyWidth);
}

QPushButton* SellingDialog::addAction(const QString& objectName, const QString& text, int code, bool primary,
                                      std::function<bool()> check)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setMinimumHeight(40);
    theme::setRole(button, primary ? "primary" : "text");
    addButton(button);
    if (primary)
        button->setDefault(true);
    connect(button, &QPushButton::clicked, this, [this, code, check = std::move(check)] {
        if (!check || check())
            done(code);
    });
    return button;
}

QCoro::Task<int> runSellingDialog(SellingDialog* dialog)
{
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    co_return co_await std::move(finished);
}

}  // namespace tessaly

#include "moc_selling_dialog.cpp"
