#pragma once

#include <QByteArray>

#include <algorithm>
#include <utility>

namespace tessaly {

// The longest line of the realtime change feed: a longer one is no event the feed sends.
inline constexpr qsizetype kMaxStreamLineBytes = 1024 * 1024;

// Cuts a stream's bytes into lines, each ending at a line feed, a carriage return or both, and looks at every byte
// once however the stream is chunked. A line longer than kMaxStreamLineBytes is dropped as it streams in: the cap
// is checked before bytes are kept, and the rest of such a line is skipped up to its line break, so a hostile line
// costs no more than the cap whatever its length or the size of a chunk, and the lines after it still count.
class StreamLines {
public:
    // Hands every line the bytes complete to take, while take returns true; false when take stopped it.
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
            if (!m_dropping && m_line.size() + (lineEnd - next) > kMaxStreamLineBytes) {
                m_line = QByteArray();
                m_dropping = true;
            }
            if (!m_dropping)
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
            if (std::exchange(m_dropping, false))
                continue;
            const QByteArray line = std::exchange(m_line, {});
            if (!take(line))
                return false;
        }
        return true;
    }

    // The last line, when the stream ended without its line break (empty when that line was too long).
    const QByteArray& unfinished() const { return m_line; }

private:
    QByteArray m_line;
    bool m_afterCarriageReturn = false;
    // Skipping the rest of a line that grew past the cap.
    bool m_dropping = false;
};

}  // namespace tessaly
