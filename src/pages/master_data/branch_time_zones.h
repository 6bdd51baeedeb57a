#pragma once

#include <QList>
#include <QString>

namespace tessaly {

// One of the three time zones a branch may have.
struct BranchTimeZone {
    QString value;        // as stored: "Asia/Jakarta"
    QString pickerEntry;  // "WIB · UTC+7"
    QString shortLabel;   // "WIB"
};

// WIB, WITA and WIT, in the picker's order.
const QList<BranchTimeZone>& branchTimeZones();

// The zone of a new branch from the computer's offset from UTC in whole hours (a fraction is dropped): +8 is
// Asia/Makassar, +9 Asia/Jayapura, anything else Asia/Jakarta.
QString branchTimeZoneForOffset(int offsetSeconds);

// "WITA" for Asia/Makassar, "WIT" for Asia/Jayapura, "WIB" for any other value.
QString branchTimeZoneLabel(const QString& value);

}  // namespace tessaly
