/*
 * Shows the entries the server refused and lets the user retry one. showRejectedAudits reads them
 * from the audit store, builds an AuditReviewDialog from the rows and awaits its finished signal.
 * The dialog records whose retry button closed it; that id goes back to the store, followed by
 * refreshAudit. After each await the coroutine checks that the workspace still exists before going
 * on.
 */
#include "pages/audit/audit_review.h"

#include "core/app_error.h"
#include "data/database/audit_store.h"
#include "data/database/local_database.h"
#include "pages/audit/audit_refresh.h"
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

#include <exception>

namespace tessaly {

namespace {

// Reads a column as text: a string as it is, an integer in decimal, and any other kind of value as
// an empty string.
QString rejectedText(const Row& row, const char* column)
{
    const SqlValue value = row.value(QLatin1String(column));
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* number = std::get_if<qint64>(&value))
        return QString::number(*number);
    return {};
}

}  // namespace

AuditReviewDialog::AuditReviewDialog(QWidget* window, const QList<Row>& rejected)
    : BackdropDialog(window, QStringLiteral("Audit perlu ditinjau"))
{
    setObjectName(QStringLiteral("auditReview"));
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid);
    for (const Row& row : rejected) {
        // A row without an id gets 0, which is then what its retry passes on.
        const qint64 id = row.optionalInteger(QStringLiteral("id")).value_or(0);
        auto* item = new QFrame;
        item->setObjectName(QStringLiteral("auditReviewRow"));
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(rejectedText(row, "action") + QStringLiteral(" · ") + rejectedText(row, "entity_id"));
        title->setTextFormat(Qt::PlainText);
        theme::setRole(title, "title");
        auto* subtitle =
            new QLabel(rejectedText(row, "description") + QLatin1Char('\n') + rejectedText(row, "sync_rejection"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(true);
        theme::setRole(subtitle, "muted");
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        auto* retry = new QPushButton(QStringLiteral("Coba ulang"));
        retry->setObjectName(QStringLiteral("auditReviewRetry"));
        // Retry stores the row's id, then accepts, closing the dialog; the caller reads the id
        // through retried().
        connect(retry, &QPushButton::clicked, this, [this, id] {
            m_retried = id;
            accept();
        });
        line->addWidget(retry, 0, Qt::AlignVCenter);
        layout->addWidget(item);
    }
    layout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("auditReviewList"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedSize(fitCardToBody(620), 350);
    setBody(scroll);

    // Close rejects and leaves m_retried empty, so the caller stops there.
    QPushButton* close = addMainButtons({}, QStringLiteral("auditReviewClose")).main;
    close->setText(QStringLiteral("Tutup"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QCoro::Task<> showRejectedAudits(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    const QPointer<Workspace> self(&workspace);
    QList<Row> rejected;
    std::optional<QString> failure;
    try {
        auto reading = workspace.database().audit().rejectedAuditEvents();
        rejected = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    if (failure) {
        actions.notify(*failure);
        co_return;
    }
    // open() returns at once, and the coroutine waits for finished instead of blocking; the
    // QPointer notices if the dialog is deleted meanwhile.
    QPointer<AuditReviewDialog> dialog = new AuditReviewDialog(window, rejected);
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(finished);
    if (!dialog || !self)
        co_return;
    const std::optional<qint64> retried = dialog->retried();
    // The dialog is deleted only after its result has been read.
    dialog->deleteLater();
    if (!retried)
        co_return;
    try {
        auto retrying = workspace.database().audit().retryRejectedAuditEvent(*retried);
        co_await std::move(retrying);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    if (failure) {
        actions.notify(*failure);
        co_return;
    }
    // After a successful retry, the refresh syncs and recounts, and its notice reports the
    // outcome.
    auto refreshing = refreshAudit(workspace, actions);
    co_await std::move(refreshing);
}

}  // namespace tessaly

#include "moc_audit_review.cpp"
