/*
 * Builds the support diagnostic report and shows it as read-only, fixed-width text with Copy, Save
 * JSON and Close actions. showDiagnostics first awaits the report and only then creates the
 * dialog, so a build failure or a closed window ends before anything is shown. Copy puts the text
 * on the clipboard through the platform services. Save starts saveDiagnosticFile as a separate
 * action, and that action closes the dialog itself. The dialog is owned by a scoped pointer and
 * deleted later, once showDiagnostics returns.
 */
#include "pages/settings/diagnostics_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "domain/user_notice.h"
#include "pages/selling/selling_context.h"
#include "pages/selling/selling_dialog.h"
#include "pages/settings/diagnostics_report.h"
#include "platform/file_selector.h"
#include "platform/platform_services.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly {

namespace {

constexpr int kDiagnosticsWidth = 680;
constexpr int kDiagnosticsHeight = 420;
// These are result codes for the dialog's actions: Close finishes with 0, while Copy and Save are
// registered with 1.
constexpr int kDiagnosticsClosed = 0;
constexpr int kDiagnosticsDone = 1;

// The name carries milliseconds since the epoch from the workspace clock; for example, 12345 ms
// gives "tessaly-pos-diagnostic-12345.json".
QString diagnosticFileName(const Clock& clock)
{
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count();
    return QStringLiteral("tessaly-pos-diagnostic-%1.json").arg(qint64(milliseconds));
}

// Saves the text where the user says; the dialog closes only when a file was written.
QCoro::Task<> saveDiagnosticFile(QPointer<SellingDialog> dialog, SellingContext context, QString text)
{
    FileSelector* files = context.workspace->plugins().fileSelector;
    auto asking =
        files->saveFile(QStringLiteral("Simpan laporan diagnostik"), diagnosticFileName(context.workspace->clock()),
                        text.toUtf8(), {QStringLiteral("JSON (*.json)")});
    // An empty result means the save prompt was cancelled, and then nothing changes.
    const std::optional<QString> path = co_await std::move(asking);
    if (!path)
        co_return;
    // The QPointer is null if the dialog was destroyed while the save prompt was open, so done is
    // only called on a live dialog.
    if (dialog)
        dialog->done(kDiagnosticsDone);
    if (context.windowOpen())
        context.actions->notify(QStringLiteral("Laporan diagnostik berhasil disimpan"));
}

}  // namespace

QCoro::Task<> showDiagnostics(SellingContext context)
{
    Json report;
    QString failure;
    // The error is captured as text and handled after the window check, so a window that closed
    // during the build gets no notice.
    try {
        auto building = diagnosticReport(*context.workspace);
        report = co_await std::move(building);
    } catch (const std::exception& error) {
        failure = userNotice(errorText(error));
    }
    // The window may close while the report is being built; in that case nothing is shown.
    if (!context.windowOpen())
        co_return;
    if (!failure.isEmpty()) {
        context.actions->notify(QStringLiteral("Diagnostik belum dapat dibuat: ") + failure);
        co_return;
    }

    const QString text = formattedDiagnosticReport(report);
    // QScopedPointerDeleteLater defers deletion until after runSellingDialog has finished and this
    // scope ends.
    const QScopedPointer<SellingDialog, QScopedPointerDeleteLater> dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Diagnostik Dukungan"), QStringLiteral("Support diagnostics")),
        QStringLiteral("diagnosticsDialog"), kDiagnosticsWidth));
    auto* view = new QPlainTextEdit(text);
    view->setObjectName(QStringLiteral("diagnosticsText"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setMinimumHeight(kDiagnosticsHeight);
    dialog->content()->addWidget(view);

    PlatformServices* services = context.workspace->plugins().services;
    // The save coroutine can outlive the dialog, so it gets a guarded pointer instead of the
    // scoped one.
    const QPointer<SellingDialog> shown(dialog.data());
    QPushButton* copy =
        dialog->addAction(QStringLiteral("diagnosticsCopy"), tx(QStringLiteral("Salin"), QStringLiteral("Copy")),
                          kDiagnosticsDone, false, [services, text, context] {
                              services->copyText(text);
                              context.actions->notify(QStringLiteral("Diagnostik disalin tanpa PIN"));
                              return true;
                          });
    copy->setIcon(iconNamed(QStringLiteral("content_copy"), theme::kPrimary));
    QPushButton* save = dialog->addAction(
        QStringLiteral("diagnosticsSave"), tx(QStringLiteral("Simpan JSON"), QStringLiteral("Save JSON")),
        kDiagnosticsDone, false, [shown, context, text] {
            // Errors from the save become notices only while the window is still open.
            runAction(QStringLiteral("save the diagnostic report"), saveDiagnosticFile(shown, context, text),
                      [context](const QString& error) {
                          if (context.windowOpen())
                              context.actions->notify(error);
                      });
            return false;
        });
    save->setIcon(iconNamed(QStringLiteral("download"), theme::kPrimary));
    QPushButton* close =
        dialog->addAction(QStringLiteral("diagnosticsClose"), tx(QStringLiteral("Tutup"), QStringLiteral("Close")),
                          kDiagnosticsClosed, true);
    close->setFocus();
    // Waits until the dialog finishes through any of its actions.
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
