/*
 * Builds the short operational warnings the program shows: a relative-age phrase, the
 * external-backup status line, a one-line notice of what needs attention, and locally derived
 * notification records. The configured(), failed() and isLate() checks of ExternalBackupSettings
 * feed both the status text and the notice. A failure counts in the notice only for a configured
 * backup. Every notification record shares one shape built by a helper.
 */
#include "domain/operational_alerts.h"

#include "core/app_locale.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Late means strictly more than this, so a backup exactly 36 hours old is still on time.
constexpr auto kBackupOverdueAfter = 36h;

bool isBlank(const std::optional<QString>& text)
{
    // A text of only blanks counts as blank, so a directory of spaces leaves the backup
    // unconfigured.
    return !text || text->trimmed().isEmpty();
}

Json notification(const char* id, const char* severity, const char* eventType, const QString& message,
                  const QString& createdAt)
{
    // Each kind of notice has a fixed id, and every local record starts at escalation level 0.
    return Json{{"id", id},
                {"severity", severity},
                {"event_type", eventType},
                {"message", toStdString(message)},
                {"created_at", toStdString(createdAt)},
                {"escalation_level", 0}};
}

}  // namespace

QString relativeTime(Timestamp moment, Timestamp now)
{
    // A moment after now gives a negative age, which is below one minute and so reads as just now.
    const auto age = now - moment;
    if (age < 1min)
        return QStringLiteral("baru saja");
    if (age < 1h)
        return QStringLiteral("%1 menit lalu").arg(std::chrono::duration_cast<std::chrono::minutes>(age).count());
    // This is tested before the hour case, so 30 hours reads as 1 day. 90 minutes reaches the last
    // line and gives 1 hour.
    if (age >= 24h)
        return QStringLiteral("%1 hari lalu").arg(std::chrono::duration_cast<std::chrono::days>(age).count());
    return QStringLiteral("%1 jam lalu").arg(std::chrono::duration_cast<std::chrono::hours>(age).count());
}

bool ExternalBackupSettings::configured() const
{
    return !isBlank(directory);
}

bool ExternalBackupSettings::isLate(Timestamp now) const
{
    if (!configured())
        return false;
    // A missing or unparseable stamp leaves last empty, which counts as late.
    const auto last = lastBackupAt ? tryParseIso(*lastBackupAt) : std::nullopt;
    return !last || now - *last > kBackupOverdueAfter;
}

bool ExternalBackupSettings::failed() const
{
    // Unlike the directory, an error made only of blanks still counts as a failure.
    return lastError && !lastError->isEmpty();
}

QString backupProviderName(const std::optional<QString>& provider)
{
    // An absent provider becomes the empty code and falls through to the generic name.
    const QString code = provider.value_or(QString());
    if (code == QLatin1String("onedrive"))
        return QStringLiteral("OneDrive");
    if (code == QLatin1String("google_drive"))
        return QStringLiteral("Google Drive");
    if (code == QLatin1String("dropbox"))
        return QStringLiteral("Dropbox");
    if (code == QLatin1String("folder"))
        return QStringLiteral("NAS / Folder");
    if (code == QLatin1String("external"))
        return QStringLiteral("Media eksternal");
    return QStringLiteral("Folder eksternal");
}

QString externalBackupStatusText(const ExternalBackupSettings& backup, Timestamp now)
{
    if (!backup.configured())
        return QStringLiteral("Belum diaktifkan");
    // A failure is reported before lateness, so a failed backup never shows as late.
    if (backup.failed())
        return QStringLiteral("Gagal menyalin backup terakhir");
    const QString provider = backupProviderName(backup.provider);
    if (backup.isLate(now))
        return QStringLiteral("Backup ") + provider + QStringLiteral(" terlambat; periksa folder tujuan");
    // Reaching this line means isLate() was false for a configured backup, which requires
    // lastBackupAt to be present and to parse. So both dereferences hold a value.
    return provider + QStringLiteral(" aman · terakhir ") + relativeTime(*tryParseIso(*backup.lastBackupAt), now);
}

std::optional<QString> operationalAlertNotice(const OperationalAlertInputs& inputs, Timestamp now)
{
    QStringList items;
    if (inputs.failedSyncRows > 0)
        items << QStringLiteral("%1 antrean sinkronisasi gagal").arg(inputs.failedSyncRows);
    // A product counts as low when its stock is at or below its minimum, so stock 0 with minimum 0
    // counts. A null products pointer counts nothing.
    qint64 lowStock = 0;
    if (inputs.products)
        for (const Product& product : *inputs.products)
            lowStock += product.stock <= product.minStock ? 1 : 0;
    if (lowStock > 0)
        items << QStringLiteral("%1 stok minimum").arg(lowStock);
    // failed() alone ignores configuration, so requiring configured() keeps an error left on an
    // unconfigured backup out of the notice. A failure also suppresses the lateness item, so the
    // backup adds at most one item.
    const bool failed = inputs.backup.configured() && inputs.backup.failed();
    if (failed)
        items << QStringLiteral("backup eksternal gagal");
    else if (inputs.backup.isLate(now))
        items << QStringLiteral("backup eksternal terlambat");
    // Any kind other than exactly "ROLLBACK" reads as an available update.
    if (inputs.pendingReleaseKind)
        items << (*inputs.pendingReleaseKind == QLatin1String("ROLLBACK")
                      ? QStringLiteral("rollback aplikasi menunggu tindakan")
                      : QStringLiteral("pembaruan aplikasi tersedia"));
    if (items.isEmpty())
        return std::nullopt;
    return QStringLiteral("Peringatan operasional: ") + items.join(QStringLiteral(" · "));
}

QList<Json> localOperationalNotifications(qint64 pendingVoids, qint64 queuePending, qint64 queueFailed,
                                          std::optional<qint64> openShifts, const QString& createdAt)
{
    QList<Json> records;
    if (pendingVoids > 0)
        records.append(notification(
            "local-pending-voids", "WARNING", "SALE_VOID_PENDING",
            tx(QStringLiteral("%1 pembatalan belum terkonfirmasi server. Buka Detail antrean sinkronisasi dan pilih "
                              "Selesaikan batal."),
               QStringLiteral("%1 voids are not confirmed by the server. Open sync queue details and complete the "
                              "void."))
                .arg(pendingVoids),
            createdAt));
    // The two queue branches exclude each other. Failed rows with nothing pending give no queue
    // record at all.
    if (queuePending > 0 && queueFailed == 0)
        records.append(notification("local-sync-queue", "INFO", "SYNC_QUEUE",
                                    tx(QStringLiteral("%1 data tersimpan lokal dan akan dikirim saat online."),
                                       QStringLiteral("%1 records are stored locally and will upload when online."))
                                        .arg(queuePending),
                                    createdAt));
    if (queuePending > 0 && queueFailed > 0)
        records.append(notification("local-sync-queue", "WARNING", "SYNC_QUEUE",
                                    tx(QStringLiteral("%1 data menunggu sinkronisasi; %2 perlu diperiksa."),
                                       QStringLiteral("%1 records await sync; %2 need attention."))
                                        .arg(queuePending)
                                        .arg(queueFailed),
                                    createdAt));
    // A shift count that could not be taken is skipped, just like zero.
    if (openShifts && *openShifts > 0)
        records.append(notification("local-open-shifts", "WARNING", "OPEN_CASH_SHIFT",
                                    tx(QStringLiteral("%1 shift kas masih terbuka pada cabang ini."),
                                       QStringLiteral("%1 cash shifts are still open at this branch."))
                                        .arg(*openShifts),
                                    createdAt));
    // This all-clear record keeps the list from ever being empty.
    if (records.isEmpty())
        records.append(notification("local-offline-status", "INFO", "OFFLINE_STATUS",
                                    tx(QStringLiteral("Tidak ada peringatan lokal untuk cabang ini."),
                                       QStringLiteral("There are no local notices for this branch.")),
                                    createdAt));
    return records;
}

}  // namespace tessaly
