#pragma once

#include "core/timestamp.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

#include <functional>
#include <memory>

namespace tessaly {

// One zip archive read from memory. Entries are inflated only when asked for, each up to a size cap.
class ZipReader {
public:
    // Fails with a FormatError that says in Indonesian what is wrong when the bytes are no zip archive or a damaged
    // one; the zip library's text goes to the log.
    explicit ZipReader(const QByteArray& bytes);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // A file entry (not a directory) of exactly this name.
    bool contains(const QString& name) const;
    // Hands the entry to `consume` as a device that inflates it as it is read, so that the entry is never held
    // whole. Its inflated bytes are counted as they come (the size an entry declares may lie): past maxBytes, or on a
    // damaged or locked entry, the device reads no more, and this fails with tooLargeMessage or as the constructor
    // does, whatever `consume` made of the cut-off text.
    void stream(const QString& name, qint64 maxBytes, const QString& tooLargeMessage,
                const std::function<void(QIODevice&)>& consume) const;
    // The inflated bytes of the entry, held whole, within the same bound.
    QByteArray read(const QString& name, qint64 maxBytes, const QString& tooLargeMessage) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

struct ZipEntry {
    QString name;
    QByteArray bytes;
};

// A zip archive of the entries in their order, deflate-compressed, names stored as UTF-8, each stamped with the
// given time.
QByteArray writeZip(const QList<ZipEntry>& entries, Timestamp modifiedAt);

}  // namespace tessaly
