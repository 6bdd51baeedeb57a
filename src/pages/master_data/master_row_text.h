#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// A list cell's text: "—" for an empty value.
QString cellText(const QString& value);

// The contact line of a tile: the values that are not empty, joined by " · "; empty when all are.
QString contactLine(const QStringList& values);

}  // namespace tessaly
