#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// The keys that name a list page in the settings, the list preferences and the selections.
namespace listPage {
inline const QString kPos = QStringLiteral("pos");
inline const QString kProducts = QStringLiteral("products");
inline const QString kCustomers = QStringLiteral("customers");
inline const QString kSuppliers = QStringLiteral("suppliers");
inline const QString kUsers = QStringLiteral("users");
inline const QString kBranches = QStringLiteral("branches");

// Every key, in the order their preferences are read.
inline const QStringList& all()
{
    static const QStringList keys{kPos, kProducts, kCustomers, kSuppliers, kUsers, kBranches};
    return keys;
}
}  // namespace listPage

// The count line's text: "<count> data"; on the customers page while the trimmed search text is not empty,
// "<count> dari <total> pelanggan sesuai pencarian".
QString listCountText(const QString& page, qsizetype count, qsizetype total, const QString& searchText);
// The count line's text while the list has not been read yet.
QString loadingCountText();

}  // namespace tessaly
