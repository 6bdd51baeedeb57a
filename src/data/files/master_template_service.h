#pragma once

#include "core/timestamp.h"

#include <QByteArray>
#include <QString>

namespace tessaly {

// The empty XLSX workbook that an import of products, customers, suppliers or users reads back: a "Data" sheet
// with a styled, frozen, filterable header row and one empty text-formatted row, and a "Petunjuk" sheet with a
// hint per column.
class MasterTemplateService {
public:
    // The workbook's bytes, its zip entries stamped with modifiedAt. Any other type fails with the ArgumentError
    // "Jenis template tidak dikenal".
    static QByteArray build(const QString& type, Timestamp modifiedAt);
    // The text with &, <, > and the double quote escaped for XML; apostrophes stay.
    static QString xml(QString text);
    // The column letters of a 0-based column index: 0 "A", 25 "Z", 26 "AA", 702 "AAA".
    static QString columnLetters(int index);
};

}  // namespace tessaly
