#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tessaly {

// A form's save check: nothing when the input is acceptable, else the message to show (an empty one refuses
// too). It may also fail; the failure's text is shown instead.
using FormCheck = std::function<QCoro::Task<std::optional<QString>>()>;

}  // namespace tessaly
