/*
 * Decides whether an action that needs the central server can run now and, if not, why.
 * centralServerNeed returns nothing while the page holds the server's data. Otherwise it returns a
 * sentence in English or Indonesian, chosen by whether the device is linked to a server.
 * enableWithCentralServer turns that answer into the button's enabled state and tooltip.
 */
#include "pages/financial/central_server_need.h"

#include "pages/financial/financial_management_page.h"
#include "workspace/workspace.h"

#include <QAbstractButton>

namespace tessaly {

std::optional<QString> centralServerNeed(const FinancialManagementPage& page, const QString& subject,
                                         const QString& subjectEnglish)
{
    // Server data on the page means the action can run, whatever the device's link state.
    if (page.state().hasServerData)
        return std::nullopt;
    // Only the exact language code "en" gives English; every other code gives Indonesian.
    const bool english = page.languageCode() == QLatin1String("en");
    // An unlinked device gets the sentence that no server is connected. A linked device that
    // reaches this point is showing local data, so it gets the second sentence.
    if (!page.workspace().data().deviceRecord.linked)
        return english ? subjectEnglish + QStringLiteral(
                                              " needs the central server; this device is not connected "
                                              "to one.")
                       : subject + QStringLiteral(
                                       " memerlukan server pusat; perangkat ini belum terhubung ke "
                                       "server pusat.");
    return english ? subjectEnglish + QStringLiteral(" needs a connection to the central server; local data is shown.")
                   : subject + QStringLiteral(" memerlukan koneksi ke server pusat; yang tampil adalah data lokal.");
}

void enableWithCentralServer(QAbstractButton& button, const FinancialManagementPage& page, const QString& subject,
                             const QString& subjectEnglish)
{
    const std::optional<QString> need = centralServerNeed(page, subject, subjectEnglish);
    // A present reason disables the button. When there is no reason, the tooltip is reset to empty
    // so a reason from an earlier call does not linger.
    button.setEnabled(!need);
    button.setToolTip(need.value_or(QString()));
}

}  // namespace tessaly
