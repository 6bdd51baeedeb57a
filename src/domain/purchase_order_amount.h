#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// A whole rupiah amount as typed in the purchasing forms: plain digits, or one to three digits followed by groups of
// exactly three digits, each group led by "." or "," (which may be mixed); surrounding blanks are ignored and an
// empty text is 0. Nothing for anything else (a sign, a decimal part, a blank inside, letters) and for a number too
// large for a signed 64-bit integer.
std::optional<qint64> parsePurchaseOrderAmount(const QString& text);

}  // namespace tessaly
