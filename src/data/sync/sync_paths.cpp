/*
 * Builds URL pieces for server requests: a percent-encoded path segment, a form-encoded query in
 * the order given, and a path with or without its query.
 */
#include "data/sync/sync_paths.h"

#include <QUrl>

namespace tessaly {

QString encodedComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString formQuery(const QueryParameters& parameters)
{
    // A literal + is percent-encoded to %2B before spaces become +, so "a+b c" gives a%2Bb+c.
    const auto formEncoded = [](const QString& text) { return QUrl::toPercentEncoding(text, " ").replace(' ', '+'); };
    QByteArray query;
    for (const auto& [name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += formEncoded(name) + '=' + formEncoded(value);
    }
    return QString::fromLatin1(query);
}

QString withQuery(const QString& path, const QueryParameters& parameters)
{
    return parameters.isEmpty() ? path : path + QLatin1Char('?') + formQuery(parameters);
}

QString withoutQuery(const QString& path)
{
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    return mark < 0 ? path : path.left(mark);
}

}  // namespace tessaly
