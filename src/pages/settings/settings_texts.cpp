/*
 * Builds the display strings of the settings cards from workspace values, using plain functions
 * with no state. Only printerSummary follows the interface language. The other strings are fixed
 * Indonesian, and shownLanguageCode folds any stored code into one of the two switch choices.
 */
#include "pages/settings/settings_texts.h"

#include "core/app_locale.h"
#include "data/documents/receipt_service.h"
#include "workspace/workspace_data.h"

#include <QStringList>

namespace tessaly {

QString companyContactLine(const CompanyProfile& company)
{
    // Fields that are empty are left out, so no blank separators appear, and with none set the
    // result is an empty string.
    QStringList parts;
    if (!company.phone.isEmpty())
        parts << company.phone;
    if (!company.email.isEmpty())
        parts << company.email;
    if (!company.taxId.isEmpty())
        parts << QStringLiteral("NPWP ") + company.taxId;
    return parts.join(QStringLiteral(" · "));
}

QString printerSummary(const PrinterSettings& printer)
{
    const QString paper = ReceiptService::paperLabel(printer.paperWidth, printer.invoiceLandscape);
    const QString copies = QString::number(printer.printCopies);
    // The language is read on each call, so a summary built before a language change keeps the old
    // wording until it is built again.
    if (AppLocale::instance().isEnglish())
        return QStringLiteral("Paper ") + paper + QStringLiteral(" · ") +
               (printer.autoPrint ? QStringLiteral("Auto print") : QStringLiteral("Confirm before printing")) +
               QStringLiteral(" · ") + copies + QStringLiteral(" copies");
    return QStringLiteral("Kertas ") + paper + QStringLiteral(" · ") +
           (printer.autoPrint ? QStringLiteral("Cetak otomatis") : QStringLiteral("Konfirmasi sebelum cetak")) +
           QStringLiteral(" · ") + copies + QStringLiteral(" salinan");
}

QString attentionLine(const WorkspaceData& data)
{
    // Example: 4 waiting uploads and 1 photo give "5 data perlu perhatian". Failed uploads are not
    // added to this sum; they are only appended after it.
    const qint64 waiting = data.pendingOutboxCount + data.unsyncedAuditCount + data.pendingPhotoCount +
                           data.pendingDraftCount + data.pendingVoidCount;
    if (waiting == 0)
        return QStringLiteral("Tidak ada data yang menunggu pengiriman.");
    QString line = QString::number(waiting) + QStringLiteral(" data perlu perhatian");
    if (data.queueHealth.failed >= 1)
        line += QStringLiteral(" · ") + QString::number(data.queueHealth.failed) + QStringLiteral(" gagal sinkron");
    return line;
}

QString waitingRequestsLine(qint64 waiting)
{
    // Zero and any negative count both give the sentence for nothing waiting.
    if (waiting > 0)
        return QString::number(waiting) + QStringLiteral(" permintaan menunggu koneksi untuk dikirim.");
    return QStringLiteral("Tidak ada permintaan yang menunggu pengiriman.");
}

QString shownLanguageCode(const QString& languageCode)
{
    // Only the exact code "en" stays English; any other value, empty included, becomes "id".
    return languageCode == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("id");
}

}  // namespace tessaly
