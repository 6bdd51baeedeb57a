/*
 * Reads zip archives held in memory and writes new ones into memory, both through libzip.
 * ZipReader opens the archive once and keeps a map from each file entry's name to its index.
 * stream opens one entry as an EntryDevice, a sequential QIODevice that inflates the entry as the
 * consumer reads and stops at a byte cap or on a library error. The stop it recorded is raised
 * after consume returns or throws. writeZip builds the archive into a kept buffer source, closes
 * it and reads that buffer back. Reader errors become Indonesian FormatErrors chosen by error
 * code, with the library text logged, and writer errors carry the library text.
 */
#include "data/files/zip_archive.h"

#include "core/app_error.h"

#include <QDebug>
#include <QHash>
#include <QIODevice>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace tessaly {

namespace {

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// The text is taken before zip_error_fini releases the caller's local error.
[[noreturn]] void failWith(zip_error_t* error)
{
    const QString text = zipErrorText(error);
    zip_error_fini(error);
    throw FormatError(text);
}

// A workbook the zip library cannot read, said in words the user can act on; the library's text goes to the log.
[[noreturn]] void refuseUnreadable(int code, const QString& libraryText)
{
    qWarning().noquote() << "Excel package refused:" << libraryText;
    // Chooses the message by code: not a zip, one of three password codes, or any other code as
    // damage.
    switch (code) {
        case ZIP_ER_NOZIP:
            throw FormatError(
                QStringLiteral("File ini bukan workbook Excel (.xlsx): isinya bukan arsip zip. Simpan "
                               "ulang sebagai .xlsx dari Excel, atau pilih file .csv."));
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            throw FormatError(
                QStringLiteral("File Excel ini terkunci kata sandi. Simpan ulang tanpa kata sandi, "
                               "lalu impor kembali."));
        default:
            throw FormatError(
                QStringLiteral("File Excel rusak atau terpotong: arsip zip-nya tidak dapat dibaca. "
                               "Simpan ulang file dari Excel, lalu impor kembali."));
    }
}

// As above, for an error of the archive or of one of its files, which keeps it.
[[noreturn]] void refuseUnreadable(zip_error_t* held)
{
    // The error belongs to the archive or file, so it is read and not released here.
    refuseUnreadable(zip_error_code_zip(held), zipErrorText(held));
}

// As above, for an error of our own, which is let go.
[[noreturn]] void refuseUnreadableOwned(zip_error_t* error)
{
    const int code = zip_error_code_zip(error);
    const QString text = zipErrorText(error);
    zip_error_fini(error);
    refuseUnreadable(code, text);
}

// Deleter for the unique_ptr, so the entry is closed on every way out of stream, throws included.
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

struct ZipReader::State {
    QByteArray bytes;  // the archive reads from this buffer, which must outlive it
    zip_t* archive = nullptr;
    QHash<QString, zip_uint64_t> entries;

    // zip_discard frees the archive without writing. It runs in the destructor body, before the
    // bytes member is destroyed, so the buffer outlives the archive.
    ~State()
    {
        if (archive)
            zip_discard(archive);
    }
};

ZipReader::ZipReader(const QByteArray& bytes) : m_state(std::make_unique<State>())
{
    // The bytes are kept in the state so that the buffer the source reads lives as long as the
    // archive.
    m_state->bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    // freep 0: libzip does not free this buffer.
    zip_source_t* source =
        zip_source_buffer_create(m_state->bytes.constData(), size_t(m_state->bytes.size()), 0, &error);
    if (!source)
        refuseUnreadableOwned(&error);
    m_state->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_state->archive) {
        // A failed open leaves the source with the caller, so it is freed here.
        zip_source_free(source);
        refuseUnreadableOwned(&error);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(m_state->archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        // Names that cannot be read are skipped, and names ending in "/" are directories, left out
        // so that contains is false for them.
        const char* name = zip_get_name(m_state->archive, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
        if (!name)
            continue;
        const QString text = QString::fromUtf8(name);
        if (!text.endsWith(QLatin1Char('/')))
            m_state->entries.insert(text, zip_uint64_t(index));
    }
}

ZipReader::~ZipReader() = default;

bool ZipReader::contains(const QString& name) const
{
    return m_state->entries.contains(name);
}

namespace {

// One entry, inflated a piece at a time as the reader asks, its inflated bytes counted.
class EntryDevice : public QIODevice {
public:
    // Opens itself read-only at construction, so consume can read at once.
    EntryDevice(zip_file_t* file, qint64 maxBytes) : m_file(file), m_maxBytes(maxBytes) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool tooLarge() const { return m_tooLarge; }
    // The zip library's refusal of the entry, when it gave one.
    const std::optional<std::pair<int, QString>>& damage() const { return m_damage; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Once stopped, every later read fails too, which ends readAll and similar loops.
        if (m_tooLarge || m_damage)
            return -1;
        // One byte past the cap is asked for, so that an entry of exactly the cap's size passes.
        const qint64 wanted = std::min(maxSize, m_maxBytes + 1 - m_inflated);
        // With a cap of 10 and 10 bytes inflated, wanted is 1: a return of 0 means the entry ended
        // exactly at the cap, and a return of 1 byte marks it too large.
        const zip_int64_t got = zip_fread(m_file.get(), data, zip_uint64_t(wanted));
        // The error is recorded and the read fails; stream raises it later.
        if (got < 0) {
            zip_error_t* error = zip_file_get_error(m_file.get());
            m_damage = std::pair{zip_error_code_zip(error), zipErrorText(error)};
            return -1;
        }
        m_inflated += got;
        if (m_inflated > m_maxBytes) {
            m_tooLarge = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<zip_file_t, FileCloser> m_file;
    qint64 m_maxBytes;
    qint64 m_inflated = 0;
    bool m_tooLarge = false;
    std::optional<std::pair<int, QString>> m_damage;
};

}  // namespace

void ZipReader::stream(const QString& name, qint64 maxBytes, const QString& tooLargeMessage,
                       const std::function<void(QIODevice&)>& consume) const
{
    // An entry that will not open is refused with the archive's own error.
    zip_file_t* file = zip_fopen_index(m_state->archive, m_state->entries.value(name), 0);
    if (!file)
        refuseUnreadable(zip_get_error(m_state->archive));
    EntryDevice entry(file, maxBytes);
    // The cap is reported in preference to damage; when neither happened nothing is thrown.
    const auto refuseStopped = [&entry, &tooLargeMessage] {
        if (entry.tooLarge())
            throw FormatError(tooLargeMessage);
        if (entry.damage())
            refuseUnreadable(entry.damage()->first, entry.damage()->second);
    };
    // When the device stopped, its own refusal replaces whatever consume threw; otherwise
    // consume's exception is rethrown unchanged.
    try {
        consume(entry);
    } catch (...) {
        // What the consumer made of a text cut off is no news: the cut is.
        refuseStopped();
        throw;
    }
    // A consumer may take a failed read as the end of data, so the stop is checked after a normal
    // return as well.
    refuseStopped();
}

QByteArray ZipReader::read(const QString& name, qint64 maxBytes, const QString& tooLargeMessage) const
{
    QByteArray content;
    // readAll gathers the bytes until the device ends or fails, so the same cap applies.
    stream(name, maxBytes, tooLargeMessage, [&content](QIODevice& entry) { content = entry.readAll(); });
    return content;
}

QByteArray writeZip(const QList<ZipEntry>& entries, Timestamp modifiedAt)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source that grows as the archive is written.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        failWith(&error);
    // The extra reference keeps the target alive after zip_close releases the archive's reference,
    // so its bytes can be read back.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        // Both the creation reference and the one from zip_source_keep are released.
        zip_source_free(target);
        zip_source_free(target);
        failWith(&error);
    }
    // The time is reduced to whole seconds, as time_t holds.
    const time_t modified =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(modifiedAt));
    bool added = true;
    for (const ZipEntry& entry : entries) {
        // freep 0: the source reads the entry's bytes in place. They stay valid because entries
        // outlives zip_close below.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.constData(), size_t(entry.bytes.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // After a failed add the source is still the caller's to free, and the loop stops at the
        // first failure.
        if (index < 0) {
            if (source)
                zip_source_free(source);
            added = false;
            break;
        }
        // Level 0 asks for the method's default compression.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(archive, zip_uint64_t(index), modified, 0);
    }
    // The error text is taken before zip_discard drops the unwritten archive, and then the target
    // is released.
    if (!added || zip_close(archive) != 0) {
        const QString text = zipErrorText(zip_get_error(archive));
        zip_discard(archive);
        zip_source_free(target);
        zip_error_fini(&error);
        throw FormatError(text);
    }
    zip_error_fini(&error);

    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Reads the finished archive back by its stated size. When the read fails the result is empty,
    // and when stat or open fails the empty array is returned.
    if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
        bytes.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_source_read(target, bytes.data(), stat.size);
        zip_source_close(target);
        bytes.resize(got < 0 ? 0 : qsizetype(got));
    }
    zip_source_free(target);
    return bytes;
}

}  // namespace tessaly
