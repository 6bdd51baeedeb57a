#pragma once

#include "core/app_error.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <utility>

namespace tessaly {

// The longest line of the realtime change feed: a longer one is no event the feed sends.
inline constexpr qsizetype kMaxStreamLineBytes = 1024 * 1024;

// Cuts a stream's bytes into lines, each ending at a line feed, a carriage return or both, and looks at every byte
// once however the stream is chunked. The unfinished line never holds more than kMaxStreamLineBytes: the cap is
// checked before bytes are kept, so a hostile line costs no more than the cap whatever the size of a chunk.
class StreamLines {
public:
    // Hands every line the bytes complete to take, while take returns true; false when take stopped it. Fails
    // with a FormatError when the unfinished line would grow past kMaxStreamLineBytes.
    template <typename Take>
    bool feed(const QByteArray& bytes, Take&& take)
    {
        const char* next = bytes.constBegin();
        const char* const end = bytes.constEnd();
        if (next == end)
            return true;
        if (std::exchange(m_afterCarriageReturn, false) && *next == '\n')
            ++next;
        while (next != end) {
            const char* const lineEnd = std::find_if(next, end, [](char c) { return c == '\n' || c == '\r'; });
            if (m_line.size() + (lineEnd - next) > kMaxStreamLineBytes)
                throw FormatError(QStringLiteral("Realtime mengirim baris yang terlalu panjang"));
            m_line.append(next, lineEnd - next);
            if (lineEnd == end)
                break;
            next = lineEnd + 1;
            if (*lineEnd == '\r') {
                if (next == end)
                    m_afterCarriageReturn = true;
                else if (*next == '\n')
                    ++next;
            }
            const QByteArray line = std::exchange(m_line, {});
            if (!take(line))
                return false;
        }
        return true;
    }

    // The last line, when the stream ended without its line break.
    const QByteArray& unfinished() const { return m_line; }

private:
    QByteArray m_line;
    bool m_afterCarriageReturn = false;
};

}  // namespace tessaly
