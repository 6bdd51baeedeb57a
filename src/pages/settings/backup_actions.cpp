/*
 * Carries out the settings page's backup tasks as coroutines: creating an encrypted backup,
 * testing a backup file, restoring from one, and setting the automatic-backup password. Each of
 * these four starts with a canManageUsers check. It asks for a password and a file or folder
 * through dialogs and the file selector plugin, then works on BackupStore while a progress dialog
 * is shown for the block's scope. It reports through actions->notify and checks windowOpen() after
 * awaits before doing UI work. Creating and testing also write audit entries. Restore refuses to
 * start while the workspace is busy and keeps it busy until it ends.
 */
#include "pages/settings/backup_actions.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/audit_store.h"
#include "data/database/automatic_backup_password.h"
#include "data/database/backup_files.h"
#include "data/database/backup_store.h"
#include "data/database/settings_store.h"
#include "domain/sync_advice.h"
#include "pages/settings/backup_password_dialog.h"
#include "pages/settings/backup_progress_dialog.h"
#include "pages/settings/workspace_busy_hold.h"
#include "platform/file_selector.h"
#include "platform/secure_storage.h"
#include "ui/confirm_dialog.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace tessaly {

namespace {

// The filter accepts both the encrypted extension and plain .db files; isEncryptedBackupPath
// decides whether a password is asked.
const QStringList kBackupFileFilters{QStringLiteral("Backup Tessaly POS (*.tslybak *.db)")};
const QString kOwnerOnlyBackup = QStringLiteral("Hanya Pemilik/Admin yang dapat membuat backup data");
// Shown by both busy checks in restoreDatabase.
const QString kSyncRunningRestore = QStringLiteral("Tunggu sinkronisasi selesai sebelum memulihkan data.");

// The text of a failure as the user reads it: the message of an expected refusal without "Bad state: ".
QString backupFailureMessage(const std::exception& error)
{
    // AppError carries a message meant for the user; any other exception falls back to what(),
    // read as UTF-8.
    if (const auto* refusal = dynamic_cast<const AppError*>(&error))
        return refusal->message();
    return QString::fromUtf8(error.what());
}

// The sentence ends before the next one is added.
QString withSentence(const QString& text, const QString& sentence)
{
    // Example: "Gagal" becomes "Gagal. X", while "Gagal." becomes "Gagal. X" without a doubled
    // dot.
    const QString separator = text.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ");
    return text + separator + sentence;
}

// The file the user picks for a test or a restore; nothing when cancelled or when the window has gone.
QCoro::Task<std::optional<QString>> chooseBackupFile(SellingContext context, QString title)
{
    FileSelector* files = context.workspace->plugins().fileSelector;
    // Without a file selector plugin, no dialog opens and there is no choice.
    if (!files)
        co_return std::nullopt;
    auto choosing = files->openFile(title, kBackupFileFilters);
    std::optional<QString> chosen = co_await std::move(choosing);
    // An empty path counts as a cancel, and so does a window that closed while the picker was
    // open.
    if (!context.windowOpen() || !chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

}  // namespace

// Works like chooseBackupFile but for folders. A path made only of spaces also counts as no
// choice.
QCoro::Task<std::optional<QString>> chooseBackupFolder(SellingContext context, QString title)
{
    FileSelector* files = context.workspace->plugins().fileSelector;
    if (!files)
        co_return std::nullopt;
    auto choosing = files->selectFolder(title);
    std::optional<QString> chosen = co_await std::move(choosing);
    if (!context.windowOpen() || !chosen || chosen->trimmed().isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

// A typed password wins. An empty one falls back to the automatic backup password from secure
// storage, and to an empty string when none is stored.
QCoro::Task<QString> openingPassword(SellingContext context, QString typed)
{
    if (!typed.isEmpty())
        co_return typed;
    auto reading = readAutomaticBackupPassword(context.workspace->plugins().secureStorage);
    const std::optional<QString> automatic = co_await std::move(reading);
    co_return automatic.value_or(QString());
}

QCoro::Task<> backupDatabase(SellingContext context)
{
    if (!context.workspace->canManageUsers()) {
        context.actions->notify(kOwnerOnlyBackup);
        co_return;
    }
    // The password is asked before the folder, so a cancel at the password step opens no picker.
    auto asking = askBackupPassword(context.window(), BackupPasswordMode::Creating);
    const std::optional<QString> password = co_await std::move(asking);
    if (!password || !context.windowOpen())
        co_return;
    auto choosing = chooseBackupFolder(context, QStringLiteral("Pilih folder penyimpanan backup"));
    const std::optional<QString> folder = co_await std::move(choosing);
    if (!folder)
        co_return;

    // The error is kept as text so the window check can run before any notice is shown.
    QString written;
    std::optional<QString> failure;
    try {
        auto writing = writeVerifiedBackup(context, *folder, *password);
        written = co_await std::move(writing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        if (context.windowOpen())
            context.actions->notify(QStringLiteral("Backup gagal: ") + friendlySyncError(*failure));
        co_return;
    }
    // The success notice comes only after the audit entry is written; recordBackupCreated shows
    // its own failure notice.
    if (!context.windowOpen())
        co_return;
    auto recording = recordBackupCreated(context, written);
    if (!co_await std::move(recording) || !context.windowOpen())
        co_return;
    context.actions->notify(QStringLiteral("Backup terenkripsi berhasil disimpan dan diverifikasi: ") + written);
}

// Writes the encrypted backup into the folder, then verifies it with the same password. The inner
// block closes the progress dialog before any cleanup or rethrow. If a file was written and the
// write or check then fails, the file is removed and a StateError with a note about it is thrown.
// If nothing was written, or the removal fails, the original exception is rethrown unchanged.
QCoro::Task<QString> writeVerifiedBackup(SellingContext context, QString folder, QString password)
{
    QString written;
    std::exception_ptr failure;
    {
        const BackupProgressShown progress(context.window(),
                                           tx(QStringLiteral("Membuat backup"), QStringLiteral("Creating backup")));
        try {
            BackupStore backups(context.workspace->database());
            auto writing = backups.encryptedBackupTo(folder, password, progress.reporter());
            written = co_await std::move(writing);
            auto checking = backups.verifyBackup(written, password, progress.reporter());
            co_await std::move(checking);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!failure)
        co_return written;
    // A file that failed its check must not pass for a good backup later.
    if (written.isEmpty() || !QFile::remove(written))
        std::rethrow_exception(failure);
    QString message;
    // Rethrowing inside a try turns the stored exception_ptr back into a std::exception so its
    // message can be read. An exception not derived from std::exception passes out of this catch
    // unchanged.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        message = backupFailureMessage(error);
    }
    throw StateError(withSentence(message, QStringLiteral("File backup yang gagal diverifikasi telah dihapus.")));
}

// Logs the backup under its file name only, not the full path, and reports whether logging worked.
// On failure it shows the notice itself, so callers only stop.
QCoro::Task<bool> recordBackupCreated(SellingContext context, QString path)
{
    const WorkspaceData& data = context.workspace->data();
    std::optional<QString> failure;
    try {
        AuditStore audit(context.workspace->database());
        const QString name = QFileInfo(path).fileName();
        auto auditing = audit.recordAudit(QStringLiteral("DATABASE_BACKUP"), data.signedInUserId, data.activeBranchId,
                                          QStringLiteral("Backup terenkripsi dibuat dan diverifikasi"), name,
                                          QStringLiteral("SYSTEM"));
        co_await std::move(auditing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!failure)
        co_return true;
    if (context.windowOpen())
        context.actions->notify(QStringLiteral("Backup tersimpan, tetapi pencatatan audit gagal: ") +
                                friendlySyncError(*failure));
    co_return false;
}

QCoro::Task<> verifyBackupFile(SellingContext context)
{
    if (!context.workspace->canManageUsers()) {
        context.actions->notify(QStringLiteral("Hanya Pemilik/Admin yang dapat menguji backup"));
        co_return;
    }
    auto choosing = chooseBackupFile(context, QStringLiteral("Pilih file backup Tessaly POS untuk diuji"));
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path)
        co_return;
    std::optional<QString> password;
    // Only encrypted files ask for a password; plain files are checked with std::nullopt.
    if (isEncryptedBackupPath(*path)) {
        auto asking = askBackupPassword(context.window(), BackupPasswordMode::Opening);
        const std::optional<QString> typed = co_await std::move(asking);
        if (!typed || !context.windowOpen())
            co_return;
        // An empty typed password resolves to the automatic one.
        auto resolving = openingPassword(context, *typed);
        password = co_await std::move(resolving);
        if (!context.windowOpen())
            co_return;
    }

    const WorkspaceData& data = context.workspace->data();
    // Actor and branch are copied before the awaits, so the audit entry uses the values from when
    // the test started.
    const QString actor = data.signedInUserId;
    const QString branch = data.activeBranchId;
    std::optional<QString> failure;
    {
        const BackupProgressShown progress(context.window(),
                                           tx(QStringLiteral("Menguji backup"), QStringLiteral("Testing backup")));
        try {
            BackupStore backups(context.workspace->database());
            // The audit entry is written only after a passing check; a failing check skips it and
            // goes straight to the notice. This entry records the full path.
            auto checking = backups.verifyBackup(*path, password, progress.reporter());
            co_await std::move(checking);
            AuditStore audit(context.workspace->database());
            auto auditing = audit.recordAudit(QStringLiteral("BACKUP_VERIFIED"), actor, branch,
                                              QStringLiteral("Memverifikasi integritas file backup tanpa pemulihan"),
                                              *path, QStringLiteral("SYSTEM"));
            co_await std::move(auditing);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
    }
    if (!context.windowOpen())
        co_return;
    context.actions->notify(failure ? QString(QStringLiteral("Uji backup gagal: ") + friendlySyncError(*failure))
                                    : QStringLiteral("Backup valid dan dapat dibuka. Data aktif tidak diubah."));
}

QCoro::Task<> restoreDatabase(SellingContext context)
{
    if (!context.workspace->canManageUsers()) {
        context.actions->notify(QStringLiteral("Hanya Pemilik/Admin yang dapat memulihkan data"));
        co_return;
    }
    // The first busy check comes before any dialog. It is repeated after the confirmation because
    // a sync can start in the meantime.
    if (context.workspace->data().busy) {
        context.actions->notify(kSyncRunningRestore);
        co_return;
    }
    std::optional<QString> refusal;
    try {
        BackupStore backups(context.workspace->database());
        // Asks the store whether restoring is allowed now; its refusal message is shown as it is.
        auto checking = backups.requireSafeRestoreState();
        co_await std::move(checking);
    } catch (const std::exception& error) {
        refusal = backupFailureMessage(error);
    }
    if (!context.windowOpen())
        co_return;
    if (refusal) {
        context.actions->notify(*refusal);
        co_return;
    }
    auto choosing = chooseBackupFile(context, QStringLiteral("Pilih file backup Tessaly POS"));
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path)
        co_return;
    const bool encrypted = isEncryptedBackupPath(*path);
    std::optional<QString> typed;
    if (encrypted) {
        auto asking = askBackupPassword(context.window(), BackupPasswordMode::Opening);
        typed = co_await std::move(asking);
        if (!typed || !context.windowOpen())
            co_return;
    }
    // The user is asked to confirm the replacement only after the file and any password have been
    // chosen.
    auto confirming = askConfirmation(
        context.window(),
        ConfirmQuestion{QStringLiteral("restoreConfirm"),
                        tx(QStringLiteral("Pulihkan data dari backup?"), QStringLiteral("Restore data from backup?")),
                        QStringLiteral("Seluruh data lokal saat ini akan diganti. Sistem akan memeriksa file "
                                       "terlebih dahulu dan menyimpan salinan database lama untuk pemulihan darurat."),
                        tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                        tx(QStringLiteral("Pulihkan data"), QStringLiteral("Restore data")), QStringLiteral("restore"),
                        false, theme::kDeepOrange});
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !context.windowOpen())
        co_return;
    // A push that ended after the swap could mark rows of the restored file as sent: no sync runs meanwhile.
    if (context.workspace->data().busy) {
        context.actions->notify(kSyncRunningRestore);
        co_return;
    }
    // The hold lasts until this coroutine ends, so it covers the restore, the reload and the final
    // notice.
    const WorkspaceBusyHold busy(*context.workspace);

    const WorkspaceData& data = context.workspace->data();
    const QString actor = data.signedInUserId;
    const QString branch = data.activeBranchId;
    QString kept;
    std::optional<QString> failure;
    {
        const BackupProgressShown progress(context.window(),
                                           tx(QStringLiteral("Memulihkan data"), QStringLiteral("Restoring data")));
        try {
            BackupStore backups(context.workspace->database());
            if (encrypted) {
                // An empty typed password resolves to the automatic one inside the progress block,
                // so that read also happens while progress is shown.
                auto resolving = openingPassword(context, *typed);
                const QString password = co_await std::move(resolving);
                auto restoring = backups.restoreEncryptedBackup(*path, password, actor, branch, progress.reporter());
                // kept is the path of the old database copy, which the final notice shows.
                kept = co_await std::move(restoring);
            } else {
                auto restoring = backups.restoreFrom(*path, actor, branch, progress.reporter());
                kept = co_await std::move(restoring);
            }
        } catch (const std::exception& error) {
            failure = backupFailureMessage(error);
        }
    }
    if (!context.windowOpen())
        co_return;
    if (failure) {
        context.actions->notify(QStringLiteral("Pemulihan gagal: ") + *failure);
        co_return;
    }
    // The workspace is reloaded from the restored database before success is reported.
    auto reloading = context.actions->reload();
    co_await std::move(reloading);
    if (context.windowOpen())
        context.actions->notify(QStringLiteral("Data dipulihkan. Salinan lama: ") + kept);
}

QCoro::Task<> configureAutomaticBackupPassword(SellingContext context)
{
    if (!context.workspace->canManageUsers()) {
        context.actions->notify(QStringLiteral("Hanya Pemilik/Admin yang dapat mengatur kata sandi backup otomatis"));
        co_return;
    }
    // storage may be null. This is only checked before saving, where it is raised as a StateError.
    SecureStorage* storage = context.workspace->plugins().secureStorage;
    auto reading = readAutomaticBackupPassword(storage);
    const std::optional<QString> current = co_await std::move(reading);
    if (!context.windowOpen())
        co_return;
    // The dialog is told whether a non-empty automatic password already exists.
    auto asking = askAutomaticBackupPassword(context.window(), current && !current->isEmpty());
    const std::optional<AutomaticPasswordAnswer> answer = co_await std::move(asking);
    if (!answer || !context.windowOpen())
        co_return;
    // The length is counted on the trimmed text: "  abc1234 " has 7 characters and is refused.
    if (!answer->clear && answer->password.trimmed().size() < 8) {
        context.actions->notify(QStringLiteral("Kata sandi backup minimal 8 karakter"));
        co_return;
    }
    // Clearing asks for confirmation only when an external backup folder is set, because copying
    // there needs the password.
    if (answer->clear) {
        SettingsStore settings(context.workspace->database());
        auto readingFolder = settings.setting(QStringLiteral("external_backup_directory"));
        const std::optional<QString> stored = co_await std::move(readingFolder);
        const QString externalFolder = stored.value_or(QString());
        if (!context.windowOpen())
            co_return;
        if (!externalFolder.trimmed().isEmpty()) {
            auto confirming = askConfirmation(
                context.window(),
                ConfirmQuestion{
                    QStringLiteral("clearAutomaticPassword"),
                    tx(QStringLiteral("Hapus kata sandi backup otomatis?"),
                       QStringLiteral("Clear the automatic backup password?")),
                    QStringLiteral("Backup eksternal ke ") + externalFolder +
                        QStringLiteral(" memerlukan kata sandi ini. Tanpa kata sandi, backup otomatis tetap dibuat "
                                       "di perangkat ini tetapi tidak disalin ke folder eksternal."),
                    tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                    tx(QStringLiteral("Hapus kata sandi"), QStringLiteral("Clear password")),
                    {},
                    false});
            const bool confirmed = co_await std::move(confirming);
            if (!confirmed || !context.windowOpen())
                co_return;
        }
    }
    std::optional<QString> failure;
    try {
        // A missing secure storage is raised as StateError so it reaches the same failure notice.
        if (!storage)
            throw StateError(QStringLiteral("Penyimpanan kata sandi aman tidak tersedia"));
        auto saving = saveAutomaticBackupPassword(
            *storage, answer->clear ? std::nullopt : std::optional<QString>(answer->password));
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = backupFailureMessage(error);
    }
    if (!context.windowOpen())
        co_return;
    if (failure)
        context.actions->notify(QStringLiteral("Kata sandi backup otomatis gagal disimpan: ") + *failure);
    else
        context.actions->notify(answer->clear ? QStringLiteral("Kata sandi backup otomatis dihapus")
                                              : QStringLiteral("Kata sandi backup otomatis disimpan"));
}

}  // namespace tessaly
