#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The largest picture taken for a signature or stamp.
inline constexpr qint64 kLargestSecureAssetBytes = 5 * 1024 * 1024;

// An asset id as an order or an upload answer gives it: nothing when missing, empty or the text "null".
std::optional<QString> secureAssetIdOf(const Json& value);

// Why the file cannot be a signature or stamp picture (no readable JPEG or PNG, or above 5 MiB); nothing when it
// can. Reads the file: call it off the window thread.
std::optional<QString> secureAssetFileRefusal(const QString& path);

// "Tanda Tangan & Stempel Aman": picks the order's approver signature and company stamp among the server's secure
// assets, uploads new ones (each selected at once in its own list) and assigns the two to the order. A failed list
// is a notice and no dialog; a failed upload or assignment a notice with the advice, the choices kept. True once the
// dialog has closed (the desk then reads its list again).
QCoro::Task<bool> managePurchaseSecureAssets(SellingContext context, Json order);

}  // namespace tessaly
