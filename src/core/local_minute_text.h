#pragma once

#include <QString>

namespace tessaly {

// A stored time as a person reads it: local date and minute ("2026-12-17 09:43" for "2026-12-17T02:43:36.17Z" in
// Jakarta); a text that is no time as it stands.
QString localMinuteText(const QString& isoText);

}  // namespace tessaly
