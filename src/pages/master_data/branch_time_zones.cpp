/*
 * Maps between the three stored zone names, their picker entries and their short labels, and picks
 * a zone from a UTC offset; unknown values fall back to Asia/Jakarta or WIB.
 */
#include "pages/master_data/branch_time_zones.h"

namespace tessaly {

namespace {

const QString kJakarta = QStringLiteral("Asia/Jakarta");
const QString kMakassar = QStringLiteral("Asia/Makassar");
const QString kJayapura = QStringLiteral("Asia/Jayapura");

}  // namespace

const QList<BranchTimeZone>& branchTimeZones()
{
    static const QList<BranchTimeZone> zones{
        {kJakarta, QStringLiteral("WIB · UTC+7"), QStringLiteral("WIB")},
        {kMakassar, QStringLiteral("WITA · UTC+8"), QStringLiteral("WITA")},
        {kJayapura, QStringLiteral("WIT · UTC+9"), QStringLiteral("WIT")},
    };
    return zones;
}

QString branchTimeZoneForOffset(int offsetSeconds)
{
    // Integer division truncates: 28800 gives 8, 30600 (8.5 hours) also 8, and -3600 gives -1,
    // hence Asia/Jakarta.
    switch (offsetSeconds / 3600) {
        case 8:
            return kMakassar;
        case 9:
            return kJayapura;
        default:
            return kJakarta;
    }
}

QString branchTimeZoneLabel(const QString& value)
{
    if (value == kMakassar)
        return QStringLiteral("WITA");
    if (value == kJayapura)
        return QStringLiteral("WIT");
    return QStringLiteral("WIB");
}

}  // namespace tessaly
