#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// Reads an amount of whole rupiah as a person types it: blanks around it and an "Rp" prefix (any letter case, with
// the blanks after it) are ignored; then an optional sign and either plain digits or digits grouped in threes by
// "." or by "," ("Rp 15.000", "-1,250,000", "2500"). Anything else, such as a decimal part ("10,5", "12,50"),
// blanks between the digits or an amount beyond ten trillion either way, gives nothing.
std::optional<qint64> parseTypedRupiah(const QString& text);

}  // namespace tessaly
