#include "ui/snack_bar.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace tessaly {

namespace {

// The notices of one window; a child of that window, so it goes with it.
class SnackBarQueue final : public QObject {
public:
    explicit SnackBarQueue(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("snackBarQueue"));
    }

    static SnackBarQueue* of(QWidget* window)
    {
        if (auto* queue =
                window->findChild<SnackBarQueue*>(QStringLiteral("snackBarQueue"), Qt::FindDirectChildrenOnly))
            return queue;
        return new SnackBarQueue(window);
    }

    void add(const QString& text, std::chrono::milliseconds duration)
    {
        // The same words showing or waiting already: saying them again only pushes later notices back.
        if ((m_shown && m_shown->text() == text) || waiting().contains(text))
            return;
        m_waiting.append({text, duration});
        if (!m_shown)
            showNext();
    }

    QStringList waiting() const
    {
        QStringList texts;
        for (const Notice& notice : m_waiting)
            texts.append(notice.text);
        return texts;
    }

private:
    struct Notice {
        QString text;
        std::chrono::milliseconds duration;
    };

    QWidget* m_window;
    QList<Notice> m_waiting;
    QPointer<QLabel> m_shown;

    void showNext()
    {
        if (m_waiting.isEmpty())
            return;
        const Notice notice = m_waiting.takeFirst();
        auto* bar = new QLabel(notice.text, m_window);
        bar->setObjectName(QStringLiteral("snackBar"));
        bar->setWordWrap(true);
        bar->setMaximumWidth(qMin(560, m_window->width() - 32));
        bar->adjustSize();
        bar->move((m_window->width() - bar->width()) / 2, m_window->height() - bar->height() - 24);
        bar->show();
        bar->raise();
        m_shown = bar;
        QTimer::singleShot(notice.duration, bar, [this, bar] {
            bar->hide();
            bar->deleteLater();
            m_shown = nullptr;
            showNext();
        });
    }
};

}  // namespace

void showSnackBar(QWidget* context, const QString& text, std::chrono::milliseconds duration)
{
    SnackBarQueue::of(context->window())->add(text, duration);
}

QStringList queuedSnackBars(QWidget* context)
{
    return SnackBarQueue::of(context->window())->waiting();
}

}  // namespace tessaly
