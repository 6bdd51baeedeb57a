#pragma once

#include <QString>

namespace tessaly {

// Short Indonesian advice for a failed exchange with the central server: the failure's text without its first
// "Bad state: ", replaced by a fixed advice when it names a known cause; "Terjadi kendala sinkronisasi." for an
// empty text. Always Indonesian, in both languages of the interface.
QString friendlySyncError(const QString& failure);

// Whether the failure means the user's server session is gone and a new sign-in is needed.
bool isCloudSessionFailure(const QString& failure);

}  // namespace tessaly
