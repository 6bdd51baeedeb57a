#pragma once

#include <QString>

#include <optional>

class QAbstractButton;

namespace tessaly {

class FinancialManagementPage;

// Why an action that only the central server carries out cannot run now, as a sentence about the action (its
// subject in the page's language): the device has no central server, or the page shows local data because the
// server was not reached. Nothing while the page shows the server's data.
std::optional<QString> centralServerNeed(const FinancialManagementPage& page, const QString& subject,
                                         const QString& subjectEnglish);

// Enables the button of such an action only while it can run; otherwise its tooltip says why, before anything is
// typed into the action's form.
void enableWithCentralServer(QAbstractButton& button, const FinancialManagementPage& page, const QString& subject,
                             const QString& subjectEnglish);

}  // namespace tessaly
