/*
 * Builds the operations inbox dialog. showNotificationCenter fetches the list first, then opens
 * NotificationCenterDialog with it and waits until the dialog finishes. fetchNotifications asks
 * the workspace's sync service for the server's notifications; on any std::exception it uses the
 * workspace's locally built notices instead and marks the list offline. The dialog draws a list
 * through show, which puts a fresh content widget into a fixed column each time. The refresh,
 * assign and acknowledge buttons all go through reloadAfter, which runs the optional server step
 * and then fetches and shows again, checking QPointer guards after its awaits.
 */
#include "pages/notifications/notification_center.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/json.h"
#include "core/local_minute_text.h"
#include "data/sync/sync_service.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Body size in pixels: the fixed width, and the height used when at least one record is shown
// (kHeight) or none (kEmptyHeight); show picks between the two heights.
constexpr int kWidth = 760;
constexpr int kHeight = 520;
constexpr int kEmptyHeight = 240;
// Icon colours for WARNING and for any other severity; CRITICAL takes theme::kError instead.
const QColor kWarningOrange{0xE6, 0x7E, 0x00};
const QColor kInformationBlue{0x1E, 0x6F, 0xD9};

// One fetch result: the records in display order, and offline, set when the server fetch threw,
// which makes the records device notices and hides the per-row buttons.
struct NotificationList {
    QList<Json> records;
    bool offline = false;
};

// Reads record[key] as display text: a missing key or JSON null gives an empty string, a JSON
// string comes back without quotes, and any other value goes through toJsonText. Callers treat an
// empty result as absent; for example, an empty escalation level is shown as "0".
QString text(const Json& record, const char* key)
{
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return {};
    if (found->is_string())
        return fromStdString(found->get<std::string>());
    return toJsonText(*found);
}

// The server's open notifications, or the device's own notices when they cannot be fetched.
QCoro::Task<NotificationList> fetchNotifications(QPointer<Workspace> workspace)
{
    NotificationList list;
    // Any std::exception from the server fetch selects the offline path, not only network errors;
    // a failure while building the local notices below is not caught and reaches the caller.
    try {
        auto fetching = workspace->sync().notifications();
        list.records = co_await std::move(fetching);
    } catch (const std::exception&) {
        list.offline = true;
    }
    // The workspace is checked again because it may have been destroyed during the await above; if
    // it was, an empty offline list is returned.
    if (list.offline && workspace) {
        auto building = workspace->localOperationalNotifications();
        list.records = co_await std::move(building);
    }
    co_return list;
}

QWidget* severityIcon(const QString& severity)
{
    // Matching ignores case, so "warning" and "Warning" both get the orange icon; an empty or
    // unknown severity falls through to the blue info icon.
    const QString level = severity.toUpper();
    if (level == QLatin1String("CRITICAL"))
        return iconLabel(QStringLiteral("error"), theme::kError, 28);
    if (level == QLatin1String("WARNING"))
        return iconLabel(QStringLiteral("warning"), kWarningOrange, 28);
    return iconLabel(QStringLiteral("info"), kInformationBlue, 28);
}

// The inbox dialog. It holds the workspace through a QPointer, so a deleted workspace is noticed,
// and holds the shell actions by reference, so those must outlive the dialog.
class NotificationCenterDialog final : public BackdropDialog {
public:
    NotificationCenterDialog(QWidget* window, Workspace& workspace, ShellActions& actions, NotificationList list)
        : BackdropDialog(window,
                         tx(QStringLiteral("Pusat Notifikasi Operasional"), QStringLiteral("Operations Inbox"))),
          m_workspace(&workspace),
          m_actions(actions)
    {
        setObjectName(QStringLiteral("notificationCenter"));
        m_count = new QLabel;
        m_count->setObjectName(QStringLiteral("notificationCount"));
        theme::setRole(m_count, "chip");
        // The count chip sits beside the title icon and is rewritten by every show.
        decorateTitle(iconLabel(QStringLiteral("notifications"), theme::kPrimary, 28), m_count);

        // m_body keeps a fixed width and holds m_column; each show puts its m_content into that
        // column, so the dialog's frame stays put while lists are swapped.
        m_body = new QWidget;
        m_body->setFixedWidth(kWidth);
        m_column = new QVBoxLayout(m_body);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(theme::kGrid);
        setBody(m_body);

        auto* refresh = new QPushButton(iconNamed(QStringLiteral("refresh"), theme::kPrimary),
                                        tx(QStringLiteral("Muat ulang"), QStringLiteral("Refresh")));
        refresh->setObjectName(QStringLiteral("notificationRefresh"));
        theme::setRole(refresh, "text");
        // A plain refresh passes no step, so reloadAfter only fetches and redraws.
        connect(refresh, &QPushButton::clicked, this,
                [this] { runAction(QStringLiteral("refresh the notifications"), reloadAfter(std::nullopt)); });
        addButton(refresh);
        QPushButton* close = addMainButtons({}, QStringLiteral("notificationClose")).main;
        close->setText(tx(QStringLiteral("Tutup"), QStringLiteral("Close")));
        // Accepting emits finished, which lets showNotificationCenter resume and delete the
        // dialog.
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        // The list fetched before construction is drawn at once, so the dialog never opens without
        // content.
        show(std::move(list));
    }

private:
    // A step before the list is fetched again, or nothing for a plain refresh.
    enum class Step { Assign, Acknowledge };

    QPointer<Workspace> m_workspace;
    ShellActions& m_actions;
    QLabel* m_count;
    QWidget* m_body;
    QVBoxLayout* m_column;
    // The widget of the list currently shown; it is null until the first show and replaced on
    // every show after that.
    QWidget* m_content = nullptr;

    void show(NotificationList list)
    {
        m_count->setText(QString::number(list.records.size()));
        // For example, an empty list shrinks the body to 240 pixels high, while three records keep
        // it at 520.
        m_body->setFixedHeight(list.records.isEmpty() ? kEmptyHeight : kHeight);
        // Deleting the previous content also takes it out of m_column, so a refresh replaces the
        // list instead of stacking a second one below it; on the first call this deletes null,
        // which does nothing.
        delete m_content;
        m_content = new QWidget;
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        if (list.offline) {
            auto* offline = new QLabel(
                tx(QStringLiteral("Server offline · menampilkan pemberitahuan perangkat. Penugasan dan tindak lanjut "
                                  "pusat tersedia setelah online."),
                   QStringLiteral("Server offline · showing device notices. Central assignment and follow-up resume "
                                  "online.")));
            offline->setObjectName(QStringLiteral("notificationOffline"));
            offline->setWordWrap(true);
            theme::setRole(offline, "muted");
            column->addWidget(offline);
        }
        // Stretch factor 1 lets the empty state or the scroll area take the rest of the content's
        // height under the offline banner.
        if (list.records.isEmpty())
            column->addWidget(emptyState(), 1);
        else
            column->addWidget(recordList(list), 1);
        m_column->addWidget(m_content);
    }

    QWidget* emptyState()
    {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("notificationEmpty"));
        auto* column = new QVBoxLayout(box);
        column->addStretch(1);
        column->addWidget(iconLabel(QStringLiteral("notifications_none"), theme::kMutedText, 56), 0, Qt::AlignHCenter);
        auto* title =
            new QLabel(tx(QStringLiteral("Semua sudah ditangani"), QStringLiteral("Everything is up to date")));
        theme::setRole(title, "title");
        column->addWidget(title, 0, Qt::AlignHCenter);
        auto* note = new QLabel(tx(QStringLiteral("Belum ada notifikasi yang memerlukan tindakan."),
                                   QStringLiteral("No notifications need your attention.")));
        theme::setRole(note, "muted");
        column->addWidget(note, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return box;
    }

    QWidget* recordList(const NotificationList& list)
    {
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, theme::kGrid, 0);
        column->setSpacing(theme::kGrid);
        // A divider goes before every row but the first, so n records get n − 1 dividers; the
        // trailing stretch keeps a short list at the top.
        for (qsizetype index = 0; index < list.records.size(); ++index) {
            if (index > 0) {
                auto* divider = new QFrame;
                theme::setRole(divider, "divider");
                column->addWidget(divider);
            }
            column->addWidget(recordRow(list.records.at(index), list.offline));
        }
        column->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("notificationList"));
        scroll->setFrameShape(QFrame::NoFrame);
        // Makes the scroll area and the content widget inside its viewport transparent, so the
        // dialog's background shows through.
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        // Lets the rows widget follow the viewport's width, so the word-wrapped labels wrap
        // instead of scrolling sideways.
        scroll->setWidgetResizable(true);
        scroll->setWidget(rows);
        return scroll;
    }

    QWidget* recordRow(const Json& record, bool offline)
    {
        // The id becomes part of the row's object name and is captured by value in the button
        // handlers, so each handler keeps its own row's id after the record list is gone.
        const QString id = text(record, "id");
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("notification:") + id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2 * theme::kGrid);
        line->addWidget(severityIcon(text(record, "severity")), 0, Qt::AlignTop);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::kGrid / 2);
        auto* title = new QLabel(text(record, "message"));
        title->setObjectName(QStringLiteral("notificationTitle"));
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        texts->addWidget(title);
        const QString assigned = text(record, "assigned_to");
        const QString escalation = text(record, "escalation_level");
        // Two lines: the event type and the creation time to the minute, then the owner or the
        // unassigned label followed by the escalation level, with "0" when the level is empty.
        auto* subtitle =
            new QLabel(text(record, "event_type") + QStringLiteral(" · ") +
                       localMinuteText(text(record, "created_at")) + QLatin1Char('\n') +
                       (assigned.isEmpty() ? tx(QStringLiteral("Belum ditugaskan"), QStringLiteral("Unassigned"))
                                           : tx(QStringLiteral("Penanggung jawab"), QStringLiteral("Owner")) +
                                                 QStringLiteral(": ") + assigned) +
                       QStringLiteral(" · ") + tx(QStringLiteral("Eskalasi"), QStringLiteral("Escalation")) +
                       QLatin1Char(' ') + (escalation.isEmpty() ? QStringLiteral("0") : escalation));
        subtitle->setObjectName(QStringLiteral("notificationSubtitle"));
        theme::setRole(subtitle, "muted");
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);

        // Assign and acknowledge call the sync service, so rows of an offline list get neither
        // button.
        if (!offline) {
            auto* assign = new QPushButton(tx(QStringLiteral("Ambil tanggung jawab"), QStringLiteral("Assign to me")));
            assign->setObjectName(QStringLiteral("notificationAssign"));
            theme::setRole(assign, "text");
            connect(assign, &QPushButton::clicked, this, [this, id] {
                runAction(QStringLiteral("take over a notification"), reloadAfter(std::pair{Step::Assign, id}));
            });
            auto* acknowledge = new QPushButton(tx(QStringLiteral("Tandai ditangani"), QStringLiteral("Acknowledge")));
            acknowledge->setObjectName(QStringLiteral("notificationAcknowledge"));
            theme::setRole(acknowledge, "outlined");
            acknowledge->setStyleSheet(QStringLiteral("padding: 0 16px;"));
            connect(acknowledge, &QPushButton::clicked, this, [this, id] {
                runAction(QStringLiteral("acknowledge a notification"), reloadAfter(std::pair{Step::Acknowledge, id}));
            });
            line->addWidget(assign, 0, Qt::AlignVCenter);
            line->addWidget(acknowledge, 0, Qt::AlignVCenter);
        }
        return row;
    }

    // Runs the step (when given) and, when it succeeded, fetches the list again and redraws it; a failed step is
    // a notice and the list stays.
    QCoro::Task<> reloadAfter(std::optional<std::pair<Step, QString>> step)
    {
        // Taken before any await, because the dialog may be closed and deleted while a server call
        // is pending; self turns null when that happens.
        const QPointer<NotificationCenterDialog> self(this);
        // Without a workspace nothing can be fetched, so the call ends and the list stays
        // unchanged.
        if (!m_workspace)
            co_return;
        QString failure;
        if (step) {
            try {
                // Assign sends the row's id and the signed-in user's id; acknowledge sends only
                // the row's id.
                if (step->first == Step::Assign) {
                    auto assigning =
                        m_workspace->sync().assignNotification(step->second, m_workspace->signedInUser().id);
                    co_await std::move(assigning);
                } else {
                    auto acknowledging = m_workspace->sync().acknowledgeNotification(step->second);
                    co_await std::move(acknowledging);
                }
            } catch (const std::exception& error) {
                // Only std::exception is caught; the message is kept so the notice can be shown
                // after the liveness check below.
                failure = errorMessage(error);
            }
        }
        if (!self || !m_workspace)
            co_return;
        // failure is set only inside the step branch, so step is present here; the shown list is
        // left as it was and no refetch happens.
        if (!failure.isEmpty()) {
            m_actions.notify((step->first == Step::Assign
                                  ? tx(QStringLiteral("Penugasan gagal"), QStringLiteral("Assignment failed"))
                                  : tx(QStringLiteral("Acknowledge gagal"), QStringLiteral("Acknowledge failed"))) +
                             QStringLiteral(": ") + failure);
            co_return;
        }
        // The refetch uses the same fallback as the first load, so if the server went down after
        // the step, the result is an offline list.
        auto fetching = fetchNotifications(m_workspace);
        NotificationList list = co_await std::move(fetching);
        // show touches the dialog's widgets, so it runs only while the dialog still exists.
        if (self)
            show(std::move(list));
    }

    // Prefers the AppError's own message; for any other exception, what() is read as UTF-8.
    static QString errorMessage(const std::exception& error)
    {
        if (const auto* appError = dynamic_cast<const AppError*>(&error))
            return appError->message();
        return QString::fromUtf8(error.what());
    }
};

}  // namespace

// Fetches before building the dialog, so the inbox opens with its list already in place.
QCoro::Task<> showNotificationCenter(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    const QPointer<Workspace> guard(&workspace);
    const QPointer<QWidget> shown(window);
    auto fetching = fetchNotifications(guard);
    NotificationList list = co_await std::move(fetching);
    // The workspace or the parent window may have been destroyed during the fetch; if so, nothing
    // is shown.
    if (!guard || !shown)
        co_return;
    NotificationCenterDialog* dialog = nullptr;
    // If the constructor throws, dialog is still null and the delete does nothing; if open throws,
    // the built dialog is deleted. In both cases the user gets a notice instead.
    try {
        dialog = new NotificationCenterDialog(window, workspace, actions, std::move(list));
        dialog->open();
    } catch (const std::exception&) {
        delete dialog;
        dialog = nullptr;
    }
    if (!dialog) {
        actions.notify(tx(QStringLiteral("Pusat notifikasi belum dapat ditampilkan. Coba muat ulang."),
                          QStringLiteral("Notification center could not be displayed. Please retry.")));
        co_return;
    }
    // Waits for finished, which is emitted on accept, reject or done, so the coroutine returns
    // only once the user has closed the inbox.
    auto finished = qCoro(dialog, &QDialog::finished);
    co_await std::move(finished);
    // deleteLater defers destruction to the event loop, after any other handlers of finished have
    // run.
    dialog->deleteLater();
}

}  // namespace tessaly
