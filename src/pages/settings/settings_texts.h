#pragma once

#include <QString>

namespace tessaly {

struct CompanyProfile;
struct PrinterSettings;
struct WorkspaceData;

// The company card's contact line: phone, e-mail and "NPWP " + tax id, those that are set, joined by " · ".
QString companyContactLine(const CompanyProfile& company);

// The printer card's summary, e.g. "Kertas 80 mm · Konfirmasi sebelum cetak · 1 salinan".
QString printerSummary(const PrinterSettings& printer);

// The sync card's count of what needs attention: the waiting uploads, audit rows, photos, order drafts and
// unconfirmed voids together, with the failed uploads ("3 data perlu perhatian · 1 gagal sinkron"). Indonesian
// in both languages.
QString attentionLine(const WorkspaceData& data);

// The local-requests card's subtitle for the number of requests waiting to be sent.
QString waitingRequestsLine(qint64 waiting);

// The language the interface shows as a choice of the language switch: "en" or "id" (an old "in" is "id").
QString shownLanguageCode(const QString& languageCode);

}  // namespace tessaly
