/*
 * Supplies the shared "not available in this version" text and the ShellActions helper that shows
 * it through notify.
 */
#include "workspace/shell_actions.h"

#include "core/app_locale.h"

namespace tessaly {

void ShellActions::notifyNotAvailableYet()
{
    notify(notAvailableYetText());
}

QString notAvailableYetText()
{
    return tx(QStringLiteral("Fitur ini belum tersedia di versi ini."),
              QStringLiteral("This feature is not available in this version yet."));
}

}  // namespace tessaly
