/*
 * Makes the count line's texts: a match summary with the total only on the customers page during a
 * search, a plain count elsewhere, and the loading text in the app's language.
 */
#include "ui/lists/list_pages.h"

#include "core/app_locale.h"

namespace tessaly {

QString listCountText(const QString& page, qsizetype count, qsizetype total, const QString& searchText)
{
    if (page == listPage::kCustomers && !searchText.trimmed().isEmpty())
        return QStringLiteral("%1 dari %2 pelanggan sesuai pencarian").arg(count).arg(total);
    return QStringLiteral("%1 data").arg(count);
}

QString loadingCountText()
{
    return tx(QStringLiteral("Memuat…"), QStringLiteral("Loading…"));
}

}  // namespace tessaly
