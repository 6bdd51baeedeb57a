/*
 * Sets up and tests a second backup location outside the machine's own disk. configureCloudBackup
 * checks the role and offers the provider list. It then either clears the stored external settings
 * or finds a root folder, detected from environment variables or picked by hand, and passes it to
 * activateExternalBackup. Activation and testExternalBackup both rely on writeExternalTestCopy,
 * which writes an encrypted backup with the automatic-backup password and verifies it; only after
 * that are settings stored, alerts refreshed and, on activation, an audit entry recorded. Nearly
 * every await is followed by a window check, because the window can close in the meantime.
 */
#include "pages/settings/external_backup.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/audit_store.h"
#include "data/database/automatic_backup_password.h"
#include "data/database/backup_store.h"
#include "data/database/settings_store.h"
#include "domain/sync_advice.h"
#include "pages/settings/backup_progress_dialog.h"
#include "pages/settings/choice_dialog.h"
#include "platform/file_selector.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace tessaly {

namespace {

// These are the four settings shared by activation, testing and disabling. Disabling clears the
// folder, provider and error, but keeps the last backup time.
const QString kExternalFolderKey = QStringLiteral("external_backup_directory");
const QString kExternalProviderKey = QStringLiteral("external_backup_provider");
const QString kExternalAtKey = QStringLiteral("last_external_backup_at");
const QString kExternalErrorKey = QStringLiteral("last_external_backup_error");
const QString kBackupSubfolder = QStringLiteral("Tessaly POS Backups");
// Besides being a provider code, this is the one code whose title backupProviderTitle never
// returns.
const QString kDisabledProvider = QStringLiteral("disabled");

// The folders where the provider's client keeps its files, in the order they are tried.
QStringList providerCandidates(const QString& code, const EnvironmentLookup& environment)
{
    QStringList candidates;
    // Skips unset candidates and candidates that are only whitespace.
    const auto add = [&candidates](const std::optional<QString>& folder) {
        if (folder && !folder->trimmed().isEmpty())
            candidates << *folder;
    };
    if (code == QLatin1String("onedrive")) {
        // OneDrive folders come only from these three variables, tried in this order.
        for (const char* name : {"OneDriveCommercial", "OneDriveConsumer", "OneDrive"})
            add(environment(QLatin1String(name)));
        return candidates;
    }
    // The other detectable providers are looked for under USERPROFILE; without it there are no
    // candidates at all.
    const std::optional<QString> profile = environment(QStringLiteral("USERPROFILE"));
    if (!profile || profile->trimmed().isEmpty())
        return candidates;
    const QDir home(*profile);
    if (code == QLatin1String("google_drive")) {
        add(home.filePath(QStringLiteral("Google Drive")));
        add(home.filePath(QStringLiteral("My Drive")));
    } else if (code == QLatin1String("dropbox")) {
        add(home.filePath(QStringLiteral("Dropbox")));
    }
    return candidates;
}

// Writes an encrypted copy into the folder with the automatic-backup password and opens it again, with its progress
// over the window.
QCoro::Task<> writeExternalTestCopy(SellingContext context, QString folder, QString label)
{
    // The progress overlay stays up for the whole write and verify, because it lives until this
    // coroutine ends.
    const BackupProgressShown progress(context.window(), QStringLiteral("Menguji backup ") + label);
    auto reading = readAutomaticBackupPassword(context.workspace->plugins().secureStorage);
    // A missing stored password becomes an empty string, which is passed on unchanged.
    const QString password = (co_await std::move(reading)).value_or(QString());
    // Throwing makes the callers report a failure instead of writing into the database of a window
    // that is gone.
    if (!context.windowOpen())
        throw StateError(QStringLiteral("Jendela aplikasi sudah ditutup"));
    BackupStore backups(context.workspace->database());
    auto writing = backups.encryptedBackupTo(folder, password, progress.reporter());
    const QString copy = co_await std::move(writing);
    // Opens the copy just written with the same password, so a folder that accepts the write but
    // returns a bad file fails here.
    auto checking = backups.verifyBackup(copy, password, progress.reporter());
    co_await std::move(checking);
}

QCoro::Task<> refreshAlerts(SellingContext context)
{
    if (!context.windowOpen())
        co_return;
    auto checking = context.workspace->checkOperationalAlerts();
    co_await std::move(checking);
}

}  // namespace

const QList<BackupProvider>& backupProviders()
{
    // The list is built once, on first use. Each row holds code, icon name, title and subtitle,
    // and the list order is the dialog's order.
    static const QList<BackupProvider> providers{
        {QStringLiteral("onedrive"), QStringLiteral("cloud"), QStringLiteral("OneDrive"),
         QStringLiteral("Folder sinkronisasi Microsoft OneDrive")},
        {QStringLiteral("google_drive"), QStringLiteral("add_to_drive"), QStringLiteral("Google Drive"),
         QStringLiteral("Folder Google Drive untuk desktop")},
        {QStringLiteral("dropbox"), QStringLiteral("cloud_queue"), QStringLiteral("Dropbox"),
         QStringLiteral("Folder sinkronisasi Dropbox")},
        {QStringLiteral("folder"), QStringLiteral("lan"), QStringLiteral("NAS / Folder Jaringan"),
         QStringLiteral("Pilih folder jaringan secara manual")},
        {QStringLiteral("external"), QStringLiteral("usb"), QStringLiteral("Media Eksternal"),
         QStringLiteral("Pilih USB atau drive eksternal")},
        {kDisabledProvider, QStringLiteral("cloud_off"), QStringLiteral("Nonaktifkan Backup Eksternal"),
         QStringLiteral("Backup lokal tetap berjalan di perangkat")},
    };
    return providers;
}

QString backupProviderTitle(const QString& code)
{
    for (const BackupProvider& provider : backupProviders()) {
        // Because the disabled code is excluded, both "disabled" and any unknown code fall through
        // to "Folder eksternal".
        if (provider.code == code && code != kDisabledProvider)
            return provider.title;
    }
    return QStringLiteral("Folder eksternal");
}

std::optional<QString> systemEnvironment(const QString& name)
{
    // An unset variable gives nothing; a variable set to an empty value gives an empty string,
    // which providerCandidates then skips.
    if (!qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
        return std::nullopt;
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

std::optional<QString> detectedBackupProviderRoot(const QString& code, const EnvironmentLookup& environment)
{
    // Network folders and external media are always chosen by hand, so no detection is tried.
    if (code == QLatin1String("folder") || code == QLatin1String("external"))
        return std::nullopt;
    for (const QString& candidate : providerCandidates(code, environment)) {
        // The first candidate that is an existing directory wins; missing paths and plain files
        // are skipped.
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return std::nullopt;
}

QCoro::Task<> configureCloudBackup(SellingContext context, EnvironmentLookup environment)
{
    // Only users who can manage users reach the provider choice.
    if (!context.workspace->canManageUsers()) {
        context.actions->notify(QStringLiteral("Hanya Pemilik/Admin yang dapat mengatur backup cloud"));
        co_return;
    }
    QList<ChoiceRow> rows;
    for (const BackupProvider& provider : backupProviders())
        rows << ChoiceRow{provider.code, provider.icon, provider.title, provider.subtitle};
    auto choosing =
        askChoice(context.window(), QStringLiteral("backupProviderDialog"),
                  tx(QStringLiteral("Pilih Penyedia Backup"), QStringLiteral("Choose Backup Provider")), rows);
    const std::optional<QString> code = co_await std::move(choosing);
    if (!context.windowOpen())
        co_return;
    if (!code) {
        context.actions->notify(QStringLiteral("Pemilihan penyedia backup dibatalkan"));
        co_return;
    }
    // Disabling clears three keys and then refreshes the alerts, so any alert about the external
    // backup reflects the change.
    if (*code == kDisabledProvider) {
        SettingsStore settings(context.workspace->database());
        auto clearing =
            settings.saveSettings({{kExternalFolderKey, {}}, {kExternalProviderKey, {}}, {kExternalErrorKey, {}}});
        co_await std::move(clearing);
        auto refreshing = refreshAlerts(context);
        co_await std::move(refreshing);
        if (context.windowOpen())
            context.actions->notify(QStringLiteral("Backup eksternal dinonaktifkan; backup lokal tetap aktif"));
        co_return;
    }
    const QString label = backupProviderTitle(*code);
    std::optional<QString> root = detectedBackupProviderRoot(*code, environment);
    // With nothing detected, the user is told and offered a folder picker when a file selector
    // exists; without one, root stays empty and the check below reports it.
    if (!root) {
        context.actions->notify(label + QStringLiteral(" belum terdeteksi. Pilih folder sinkronisasinya."));
        FileSelector* files = context.workspace->plugins().fileSelector;
        if (files) {
            auto selecting = files->selectFolder(QStringLiteral("Pilih folder ") + label);
            root = co_await std::move(selecting);
            if (!context.windowOpen())
                co_return;
        }
    }
    // A picked path that is only whitespace is treated the same as no choice.
    if (!root || root->trimmed().isEmpty()) {
        context.actions->notify(QStringLiteral("Folder ") + label + QStringLiteral(" belum dipilih"));
        co_return;
    }
    auto activating = activateExternalBackup(context, *code, label, *root);
    co_await std::move(activating);
}

QCoro::Task<> activateExternalBackup(SellingContext context, QString code, QString label, QString root)
{
    // For example, root "D:/Dropbox" gives "D:/Dropbox/Tessaly POS Backups".
    const QString folder = QDir(root).filePath(kBackupSubfolder);
    context.actions->notify(QStringLiteral("Menguji backup ") + label + QStringLiteral("…"));
    // Actor and branch are read before any await, so the audit names the state at the moment the
    // flow started.
    const QString actor = context.workspace->data().signedInUserId;
    const QString branch = context.workspace->data().activeBranchId;
    std::optional<QString> failure;
    try {
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            throw StateError(QStringLiteral("Folder backup tidak dapat dibuat: ") + folder);
        auto testing = writeExternalTestCopy(context, folder, label);
        co_await std::move(testing);
        // A window that closed during the test ends the flow inside the try, with nothing stored
        // and no notice.
        if (!context.windowOpen())
            co_return;
        SettingsStore settings(context.workspace->database());
        // All four keys are written in one call: folder, provider, time of the successful test,
        // and a cleared error.
        auto storing = settings.saveSettings({{kExternalFolderKey, folder},
                                              {kExternalProviderKey, code},
                                              {kExternalAtKey, toIsoUtc(context.workspace->clock().now())},
                                              {kExternalErrorKey, {}}});
        co_await std::move(storing);
        auto refreshing = refreshAlerts(context);
        co_await std::move(refreshing);
        if (!context.windowOpen())
            co_return;
        AuditStore audit(context.workspace->database());
        auto auditing = audit.recordAudit(QStringLiteral("EXTERNAL_BACKUP_CONFIGURED"), actor, branch,
                                          QStringLiteral("Backup terenkripsi otomatis dikonfigurasi ke ") + label,
                                          folder, QStringLiteral("SYSTEM"));
        // An exception from the audit is reported like any other failure, but at that point the
        // settings are already stored.
        co_await std::move(auditing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    // friendlySyncError rewrites the raw error text before it is shown.
    context.actions->notify(
        failure ? QString(label + QStringLiteral(" tidak dapat digunakan: ") + friendlySyncError(*failure))
                : QString(QStringLiteral("Backup ") + label +
                          QStringLiteral(" aktif. Salinan uji terenkripsi dan tervalidasi.")));
}

QCoro::Task<> testExternalBackup(SellingContext context)
{
    if (!context.workspace->canManageUsers()) {
        context.actions->notify(QStringLiteral("Hanya Pemilik/Admin yang dapat menguji backup eksternal"));
        co_return;
    }
    SettingsStore settings(context.workspace->database());
    auto readingFolder = settings.setting(kExternalFolderKey);
    auto readingProvider = settings.setting(kExternalProviderKey);
    // A missing folder or provider setting reads as an empty string.
    const QString folder = (co_await std::move(readingFolder)).value_or(QString());
    const QString provider = (co_await std::move(readingProvider)).value_or(QString());
    if (!context.windowOpen())
        co_return;
    // With no stored folder, the test turns into the provider choice, using the process
    // environment.
    if (folder.trimmed().isEmpty()) {
        context.actions->notify(QStringLiteral("Pilih penyedia backup terlebih dahulu"));
        auto configuring = configureCloudBackup(context);
        co_await std::move(configuring);
        co_return;
    }
    const QString label = backupProviderTitle(provider);
    context.actions->notify(QStringLiteral("Menguji backup ") + label + QStringLiteral("…"));
    std::optional<QString> failure;
    try {
        auto testing = writeExternalTestCopy(context, folder, label);
        co_await std::move(testing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    // A failure stores only the error and keeps the last successful time; a success stores a new
    // time and clears the error.
    auto storing = failure ? settings.saveSettings({{kExternalErrorKey, *failure}})
                           : settings.saveSettings({{kExternalAtKey, toIsoUtc(context.workspace->clock().now())},
                                                    {kExternalErrorKey, {}}});
    co_await std::move(storing);
    auto refreshing = refreshAlerts(context);
    co_await std::move(refreshing);
    if (!context.windowOpen())
        co_return;
    context.actions->notify(
        failure ? QString(QStringLiteral("Uji backup gagal: ") + friendlySyncError(*failure))
                : QString(QStringLiteral("Backup ") + label + QStringLiteral(" berhasil dan integritas file valid")));
}

}  // namespace tessaly
