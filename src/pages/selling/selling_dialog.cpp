#include "pages/selling/selling_dialog.h"

#include "ui/theme/theme.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

SellingDialog::SellingDialog(QWidget* window, const QString& title, const QString& objectName, int contentWidth)
    : BackdropDialog(window, title)
{
    setObjectName(objectName);
    auto* body = new QWidget;
    body->setFixedWidth(contentWidth);
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(theme::kGrid);
    setBody(body);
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
