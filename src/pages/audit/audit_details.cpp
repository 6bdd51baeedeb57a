/*
 * Gives the detail view of one audit entry. showAuditDetails opens an AuditDetailDialog at once,
 * with a busy bar in its context card, and meanwhile asks auditBusinessRecord for the record
 * behind the entry: first the local database, then the sync service. When the record arrives and
 * the dialog is still showing, showContext swaps the bar for the record's lines. The coroutine
 * then waits for the dialog to close and deletes it. Errors from either source become an empty
 * record, so the dialog always ends up open or closed normally.
 */
#include "pages/audit/audit_details.h"

#include "core/app_locale.h"
#include "data/database/local_database.h"
#include "data/sync/sync_service.h"
#include "pages/audit/audit_texts.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <nlohmann/json.hpp>

#include <exception>

namespace tessaly {

namespace {

constexpr int kAuditDetailWidth = 600;

QLabel* auditDetailLine(const QString& text, bool selectable = false)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Plain text, so any markup in the audit values and descriptions is shown as typed.
    label->setTextFormat(Qt::PlainText);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QLabel* auditDetailHeading(const QString& text)
{
    QLabel* label = auditDetailLine(text);
    theme::setRole(label, "title");
    return label;
}

QFrame* auditDetailDivider()
{
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    // The line takes its colour from the style sheet's color, so it follows the theme's border
    // colour.
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kBorder.name()));
    return divider;
}

bool hasRecord(const Json& record)
{
    // Null, arrays, scalars and an empty object all count as no record.
    return record.is_object() && !record.empty();
}

}  // namespace

QCoro::Task<Json> auditBusinessRecord(Workspace& workspace, AuditEntry entry)
{
    // Guards against the workspace being destroyed while the local read is awaited, before the
    // sync service is used.
    const QPointer<Workspace> self(&workspace);
    Json record;
    try {
        auto reading = workspace.database().audit().auditBusinessContext(entry);
        record = co_await std::move(reading);
    } catch (const std::exception&) {
        record = nullptr;
    }
    // The remote lookup is skipped when a local record exists, when the entry has no central id,
    // or when the workspace is gone; the last two return null.
    if (hasRecord(record) || entry.remoteId.isEmpty() || !self)
        co_return hasRecord(record) ? record : Json();
    try {
        auto asking = workspace.sync().auditContext(entry.remoteId);
        record = co_await std::move(asking);
    } catch (const std::exception&) {
        record = nullptr;
    }
    co_return hasRecord(record) ? record : Json();
}

AuditDetailDialog::AuditDetailDialog(QWidget* window, const AuditListEntry& listed, const AuditDirectory& directory)
    : BackdropDialog(window, tx(QStringLiteral("Rincian Audit"), QStringLiteral("Audit Details")))
{
    setObjectName(QStringLiteral("auditDetails"));
    const AuditEntry& entry = listed.entry;
    const QString label = auditLabel(entry.action);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid);

    auto* header = new QHBoxLayout;
    header->setSpacing(theme::kGrid * 2);
    header->addWidget(iconLabel(QStringLiteral("history"), theme::kPrimary, 32), 0, Qt::AlignTop);
    auto* headerText = new QVBoxLayout;
    headerText->setSpacing(2);
    QLabel* title = auditDetailHeading(label);
    title->setObjectName(QStringLiteral("auditDetailTitle"));
    headerText->addWidget(title);
    QLabel* subtitle =
        auditDetailLine(auditDetailTime(listed) + QStringLiteral(" · ") + directory.cashierName(entry.actorId) +
                        QStringLiteral(" · ") + directory.branchLabel(entry.branchId));
    subtitle->setObjectName(QStringLiteral("auditDetailSubtitle"));
    theme::setRole(subtitle, "muted");
    headerText->addWidget(subtitle);
    header->addLayout(headerText, 1);
    layout->addLayout(header);

    layout->addWidget(auditDetailDivider());
    QLabel* recordId = auditDetailLine(QStringLiteral("ID catatan: ") + entry.entityId, true);
    recordId->setObjectName(QStringLiteral("auditDetailRecordId"));
    layout->addWidget(recordId);

    auto* context = new QFrame;
    context->setObjectName(QStringLiteral("auditDetailContext"));
    theme::setRole(context, "card");
    m_contextLayout = new QVBoxLayout(context);
    m_contextLayout->setContentsMargins(theme::kGrid * 2, 12, theme::kGrid * 2, 12);
    m_contextLayout->setSpacing(theme::kGrid / 2);
    m_contextProgress = new QProgressBar;
    m_contextProgress->setObjectName(QStringLiteral("auditDetailContextProgress"));
    // A range of 0 to 0 makes the bar a busy indicator with no progress value.
    m_contextProgress->setRange(0, 0);
    m_contextProgress->setTextVisible(false);
    m_contextProgress->setFixedHeight(4);
    m_contextLayout->addWidget(m_contextProgress);
    layout->addWidget(context);

    // Each section is a heading and a value line whose object name is given; before and after
    // values can be selected so they can be copied.
    const auto section = [layout](const QString& heading, const QString& text, const char* name, bool selectable) {
        layout->addSpacing(theme::kGrid);
        layout->addWidget(auditDetailHeading(heading));
        QLabel* value = auditDetailLine(text, selectable);
        value->setObjectName(QLatin1String(name));
        layout->addWidget(value);
    };
    section(QStringLiteral("Keterangan"), entry.description + QStringLiteral(" · ") + label, "auditDetailDescription",
            false);
    section(QStringLiteral("Nilai sebelum"), readableAuditValue(entry.beforeValue), "auditDetailBefore", true);
    section(QStringLiteral("Nilai sesudah"), readableAuditValue(entry.afterValue), "auditDetailAfter", true);
    section(QStringLiteral("Alasan"), entry.reason.isEmpty() ? QStringLiteral("Tidak dicantumkan") : entry.reason,
            "auditDetailReason", false);
    layout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("auditDetailScroll"));
    scroll->setWidget(column);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(fitCardToBody(kAuditDetailWidth));
    scroll->setMinimumHeight(360);
    setBody(scroll);

    QPushButton* close = addMainButtons({}, QStringLiteral("auditDetailClose")).main;
    close->setText(tx(QStringLiteral("Tutup"), QStringLiteral("Close")));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void AuditDetailDialog::showContext(const AuditContextBlock& block)
{
    // The busy bar goes away once the context is known; after a second call the pointer is null,
    // and deleting null does nothing.
    delete m_contextProgress;
    m_contextProgress = nullptr;
    if (!block.title.isEmpty()) {
        QLabel* title = auditDetailHeading(block.title);
        title->setObjectName(QStringLiteral("auditDetailContextTitle"));
        title->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_contextLayout->addWidget(title);
    }
    for (const QString& text : block.lines) {
        QLabel* line = auditDetailLine(text, true);
        line->setObjectName(QStringLiteral("auditDetailContextLine"));
        m_contextLayout->addWidget(line);
    }
}

QCoro::Task<> showAuditDetails(Workspace& workspace, QWidget* window, AuditListEntry listed)
{
    const AuditDirectory directory(workspace.data().userList, workspace.data().branchList);
    // QPointer notices if the dialog is destroyed, for example along with its window, while the
    // record is looked up.
    QPointer<AuditDetailDialog> dialog = new AuditDetailDialog(window, listed, directory);
    // open() shows the dialog window-modally and returns at once, so the lookup runs while the
    // user reads the details.
    dialog->open();
    auto looking = auditBusinessRecord(workspace, listed.entry);
    const Json record = co_await std::move(looking);
    // Nothing is left to show or delete once the dialog is gone.
    if (!dialog)
        co_return;
    // A dialog closed before the record arrived is not filled in, and its finished signal is not
    // awaited, because it has already been emitted.
    if (dialog->isVisible()) {
        dialog->showContext(auditContextBlock(listed.entry.entityType, record));
        auto finished = qCoro(dialog.data(), &QDialog::finished);
        co_await std::move(finished);
    }
    // Deleted only here, after it has closed, because showContext needs it alive until then; the
    // check covers deletion during the wait.
    if (dialog)
        dialog->deleteLater();
}

}  // namespace tessaly

#include "moc_audit_details.cpp"
