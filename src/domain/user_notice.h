#pragma once

#include <QString>

namespace tessaly {

// The text the user sees for a failure: the failure's text without its "Bad state:"/"Exception:" prefix, and
// for an HTTP status an advice in place of the server's wording, keeping the short context before the first
// colon ("Sinkronisasi gagal: Data telah berubah. ...").
QString userNotice(const QString& failure, bool english = false);

}  // namespace tessaly
