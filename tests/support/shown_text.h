#pragma once

#include <QString>

namespace tessaly {

// What a button, menu entry or tab shows of its text: a single "&" only marks a shortcut letter, "&&" shows "&".
inline QString shownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && ++i == text.size())
            break;
        shown += text.at(i);
    }
    return shown;
}

}  // namespace tessaly
