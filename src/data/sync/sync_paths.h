#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace tessaly {

// Query parameters in the order they are sent.
using QueryParameters = QList<std::pair<QString, QString>>;

// The text percent-encoded as one URI path segment: everything but letters, digits and -._~!*'() is escaped.
QString encodedComponent(const QString& text);

// The parameters form-encoded ("a=1&b=x+y"), in order; empty when there are none.
QString formQuery(const QueryParameters& parameters);
// The path followed by "?" and the form-encoded parameters, or the path alone when there are none.
QString withQuery(const QString& path, const QueryParameters& parameters);
// The path without its query.
QString withoutQuery(const QString& path);

}  // namespace tessaly
