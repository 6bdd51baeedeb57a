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
        // A window of its own, above the window's dialogs, which are windows too: a notice raised while one is
        // open must not hide behind it. It never takes the focus or a click from what is under it.
        auto* layer = new QWidget(m_window, Qt::ToolTip | Qt::FramelessWindowHint);
        layer->setAttribute(Qt::WA_ShowWithoutActivating);
        layer->setAttribute(Qt::WA_TransparentForMouseEvents);
        layer->setAttribute(Qt::WA_TranslucentBackground);
        auto* bar = new QLabel(notice.text, layer);
        bar->setObjectName(QStringLiteral("snackBar"));
        bar->setMaximumWidth(qMin(560, m_window->width() - 32));
        bar->ensurePolished();  // the style sheet's padding counts in its size
        // One line as long as the text, up to the widest a notice gets, then more lines.
        const int width = qMin(bar->maximumWidth(), bar->sizeHint().width());
        bar->setWordWrap(true);
        bar->resize(width, bar->heightForWidth(width));
        layer->resize(bar->size());
        layer->move(m_window->mapToGlobal(
            QPoint((m_window->width() - bar->width()) / 2, m_window->height() - bar->height() - 24)));
        layer->show();
        m_shown = bar;
        QTimer::singleShot(notice.duration, layer, [this, layer] {
            layer->hide();
            layer->deleteLater();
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
