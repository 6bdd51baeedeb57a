#include "ui/snack_bar.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace tessaly {

void showSnackBar(QWidget* context, const QString& text, std::chrono::milliseconds duration)
{
    QWidget* window = context->window();
    auto* bar = new QLabel(text, window);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setWordWrap(true);
    bar->setMaximumWidth(qMin(560, window->width() - 32));
    bar->adjustSize();
    bar->move((window->width() - bar->width()) / 2, window->height() - bar->height() - 24);
    bar->show();
    bar->raise();
    QTimer::singleShot(duration, bar, &QObject::deleteLater);
}

}  // namespace tessaly
