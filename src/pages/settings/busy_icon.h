#pragma once

#include <QIcon>

namespace tessaly {

// A small progress ring in the primary colour, shown in place of a button's label or icon while its work runs.
QIcon busyIcon();

}  // namespace tessaly
