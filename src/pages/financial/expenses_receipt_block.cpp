/*
 * Gives the new-expense form its receipt input, where the user either types a link or picks a file
 * that is uploaded at once. The user clicking the pick button starts pickAndUpload through
 * runAction. That coroutine asks the FileSelector for a file, checks its size against
 * kMaxReceiptBytes, uploads it through SyncService and writes the returned path into the link
 * field. Four members (m_uploading, m_fileName, m_error and m_uploadUnavailable) hold the whole
 * state. showState rebuilds the widgets from them after every change. refusal() reads the same
 * members so the form can block saving.
 */
#include "pages/financial/expenses_receipt_block.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "data/sync/sync_service.h"
#include "pages/financial/expenses_rules.h"
#include "pages/financial/financial_values.h"
#include "platform/file_selector.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tessaly {

namespace {

// Shown when the upload throws or yields no path; the link field was already cleared, so the user
// must pick again.
const QString kReceiptUploadFailed = QStringLiteral("Unggah gagal. Periksa koneksi dan pilih ulang berkas.");

}  // namespace

ExpenseReceiptBlock::ExpenseReceiptBlock(SyncService& sync, FileSelector* files, QString uploadUnavailable,
                                         QWidget* parent)
    : QWidget(parent),
      m_sync(sync),
      m_files(files),
      m_link(new FormField(QStringLiteral("Tautan bukti (opsional)"))),
      m_pick(new QPushButton),
      m_progress(new QProgressBar),
      m_status(new QLabel),
      m_uploadUnavailable(std::move(uploadUnavailable))
{
    setObjectName(QStringLiteral("expenseReceipt"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid);
    m_link->setObjectName(QStringLiteral("expenseReceiptLink"));
    column->addWidget(m_link);
    auto* hint = new QLabel(QStringLiteral("Atau pilih JPG, PNG, WebP, PDF maks. 5 MB"));
    theme::setRole(hint, "note");
    column->addWidget(hint);
    m_pick->setObjectName(QStringLiteral("expenseReceiptPick"));
    m_pick->setText(financeLabel(QStringLiteral("Pilih bukti dari komputer"), AppLocale::instance().languageCode()));
    m_pick->setIcon(iconNamed(QStringLiteral("attach_file"), theme::kPrimary));
    m_pick->setMinimumHeight(theme::kButtonHeight);
    theme::setRole(m_pick, "tonal");
    column->addWidget(m_pick);
    m_progress->setObjectName(QStringLiteral("expenseReceiptProgress"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator, since no upload progress is
    // reported.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    column->addWidget(m_progress);
    m_status->setObjectName(QStringLiteral("expenseReceiptStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    // The coroutine is handed to runAction; the lambda captures raw this, and pickAndUpload guards
    // itself with a QPointer after each suspension.
    connect(m_pick, &QPushButton::clicked, this,
            [this] { runAction(QStringLiteral("upload an expense receipt"), pickAndUpload()); });
    // Run once here so that a non-empty unavailable reason disables the button and shows on the
    // status line before anything is picked.
    showState();
}

QString ExpenseReceiptBlock::link() const
{
    // Trimmed, so a link of only spaces counts as no link.
    return m_link->text().trimmed();
}

std::optional<QString> ExpenseReceiptBlock::refusal() const
{
    // The running upload is checked first; while it runs, m_error has already been cleared.
    if (m_uploading)
        return QStringLiteral("Tunggu unggahan bukti selesai");
    if (!m_error.isEmpty())
        return m_error;
    return std::nullopt;
}

QCoro::Task<> ExpenseReceiptBlock::pickAndUpload()
{
    // Blocks a second pick while one upload runs. Without a FileSelector, only a typed link can be
    // given.
    if (m_uploading || !m_files)
        co_return;
    // Taken before the first co_await because the widget may be destroyed while the file dialog or
    // the upload is pending.
    const QPointer<ExpenseReceiptBlock> self(this);
    auto picking = m_files->openFile(QStringLiteral("Pilih bukti biaya"),
                                     {QStringLiteral("Bukti (*.jpg *.jpeg *.png *.webp *.pdf)")});
    const std::optional<QString> picked = co_await std::move(picking);
    // A cancelled dialog yields nullopt and changes nothing, so an earlier link or error stays.
    if (!self || !picked)
        co_return;
    // A non-empty file name is what makes showState show pick-related text instead of the
    // unavailable reason.
    m_fileName = QFileInfo(*picked).fileName();
    // For example, a 6 MiB file (6291456 bytes) exceeds 5242880, so it is refused without
    // uploading and m_uploading stays false.
    if (QFileInfo(*picked).size() > kMaxReceiptBytes) {
        m_error = QStringLiteral("Ukuran bukti maksimal 5 MB");
        showState();
        co_return;
    }
    // Set before suspending, so refusal() blocks saving and the button disables; the old link is
    // cleared so it cannot be saved with the new file.
    m_uploading = true;
    m_error.clear();
    m_link->setText(QString());
    showState();
    std::optional<QString> stored;
    try {
        auto uploading = m_sync.uploadExpenseReceipt(*picked);
        stored = co_await std::move(uploading);
    } catch (const std::exception&) {
        stored.reset();
    }
    // The form closed meanwhile: its fields are no longer shown, and the answer is dropped.
    if (!self || !self->isVisible())
        co_return;
    // The flag is reset before showState and the signal, so listeners reading uploading() or
    // refusal() see the settled state.
    m_uploading = false;
    if (stored)
        m_link->setText(*stored);
    else
        m_error = kReceiptUploadFailed;
    showState();
    Q_EMIT uploadEnded();
}

void ExpenseReceiptBlock::showState()
{
    // Picking is possible only when idle and when no unavailable reason is set.
    m_pick->setEnabled(!m_uploading && m_uploadUnavailable.isEmpty());
    m_pick->setToolTip(m_uploadUnavailable);
    m_progress->setVisible(m_uploading);
    // The default text is the unavailable reason, which is empty when uploads may be tried; the
    // label is then hidden.
    QString status = m_uploadUnavailable;
    if (!m_fileName.isEmpty()) {
        if (m_uploading)
            status = QStringLiteral("Mengunggah ") + m_fileName + QStringLiteral("…");
        else if (!m_error.isEmpty())
            status = m_error;
        else
            status = QStringLiteral("Bukti siap: ") + m_fileName;
    }
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    // Red only for a settled error; during an upload the text is muted even if an error was set
    // earlier.
    const QColor colour = !m_error.isEmpty() && !m_uploading ? theme::kError : theme::kMutedText;
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

}  // namespace tessaly

#include "moc_expenses_receipt_block.cpp"
