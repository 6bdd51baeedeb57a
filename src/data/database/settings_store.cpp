/*
 * Stores installation settings as key-value text rows and gives typed access to two groups of
 * them. The server address is normalised on the way in and on the way out. The printer set-up is
 * kept as six text keys. Each public call runs one body on the LocalDatabase. Calls that write
 * several keys wrap them in a transaction; single-statement calls run without one. Saving writes
 * printer numbers as decimal text and flags as "true"/"false"; reading turns them back into
 * values, with fallbacks.
 */
#include "data/database/settings_store.h"

#include "data/database/local_database.h"
#include "data/database/server_url.h"
#include "data/database/setting_rows.h"
#include "data/database/sqlite/transaction.h"

namespace tessaly {

namespace {

const QString kServerUrlKey = QStringLiteral("server_url");
const QString kPrinterUrlKey = QStringLiteral("printer_url");
const QString kPrinterNameKey = QStringLiteral("printer_name");
const QString kPaperWidthKey = QStringLiteral("paper_width");
const QString kInvoiceLandscapeKey = QStringLiteral("invoice_landscape");
const QString kAutoPrintKey = QStringLiteral("auto_print");
const QString kPrintCopiesKey = QStringLiteral("print_copies");

// Text that does not parse as an int gives the fallback. For example, "58" gives 58, while "",
// "abc" or "80mm" give the fallback.
int integerOr(const QString& text, int fallback)
{
    bool parsed = false;
    const int value = text.toInt(&parsed);
    return parsed ? value : fallback;
}

// These are the exact texts that printerSettings compares against, so a saved flag reads back
// unchanged.
QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

SettingsStore::SettingsStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<std::optional<QString>> SettingsStore::setting(QString key)
{
    auto reading = m_database.run([key](Connection& connection) { return readSetting(connection, key); });
    co_return co_await std::move(reading);
}

QCoro::Task<> SettingsStore::saveSetting(QString key, QString value)
{
    auto writing = m_database.run([key, value](Connection& connection) { writeSetting(connection, key, value); });
    co_await std::move(writing);
}

QCoro::Task<> SettingsStore::saveSettings(QList<std::pair<QString, QString>> values)
{
    auto writing = m_database.run([values](Connection& connection) {
        Transaction transaction(connection);
        for (const auto& [key, value] : values)
            writeSetting(connection, key, value);
        transaction.commit();
    });
    co_await std::move(writing);
}

QCoro::Task<QHash<QString, QString>> SettingsStore::settingsWithPrefix(QString prefix)
{
    auto reading = m_database.run([prefix](Connection& connection) {
        QHash<QString, QString> found;
        // A comparison of the key's start, not LIKE: "_" in a prefix is no wildcard.
        for (const Row& row :
             connection.query(QStringLiteral("SELECT key, value FROM settings WHERE substr(key, 1, ?) = ?"),
                              {qint64(prefix.size()), prefix}))
            found.insert(row.text(QStringLiteral("key")), row.text(QStringLiteral("value")));
        return found;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> SettingsStore::removeSetting(QString key)
{
    auto removing = m_database.run([key](Connection& connection) {
        connection.execute(QStringLiteral("DELETE FROM settings WHERE key = ?"), {key});
    });
    co_await std::move(removing);
}

QCoro::Task<QString> SettingsStore::serverUrl()
{
    auto reading = m_database.run([](Connection& connection) -> QString {
        const std::optional<QString> stored = readSetting(connection, kServerUrlKey);
        // When there is no row, the default is used and nothing is written back.
        const QString raw = stored.value_or(kDefaultServerUrl);
        // Trimming and dropping one trailing "/" are used only to recognise the legacy default.
        // The legacy address with surrounding spaces or a trailing "/" still matches.
        QString candidate = raw.trimmed();
        if (candidate.endsWith(QLatin1Char('/')))
            candidate.chop(1);
        if (candidate == kLegacyDefaultServerUrl) {
            const QString current = normalizeServerUrl(kDefaultServerUrl);
            // The rewrite happens inside this read, so later reads find the current default
            // directly.
            if (stored)
                writeSetting(connection, kServerUrlKey, current);
            return current;
        }
        // raw, not candidate, is normalised here. A stored address that is invalid throws out of
        // the body, so serverUrl fails instead of falling back to the default.
        return normalizeServerUrl(raw);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> SettingsStore::saveServerUrl(QString url)
{
    // Runs before the body, so an invalid address throws before any database work starts.
    const QString normalized = normalizeServerUrl(url);
    auto writing =
        m_database.run([normalized](Connection& connection) { writeSetting(connection, kServerUrlKey, normalized); });
    co_await std::move(writing);
}

QCoro::Task<PrinterSettings> SettingsStore::printerSettings()
{
    auto reading = m_database.run([](Connection& connection) {
        // A missing key and a stored text that is not a number both give the default.
        const PrinterSettings defaults;
        // A missing key reads as empty text. printerUrl and printerName therefore come back empty,
        // and every flag comes back false.
        const auto text = [&connection](const QString& key) {
            return readSetting(connection, key).value_or(QString());
        };
        PrinterSettings settings;
        settings.printerUrl = text(kPrinterUrlKey);
        settings.printerName = text(kPrinterNameKey);
        // For example, a stored "58" gives 58, and a missing key or "abc" gives
        // defaults.paperWidth.
        settings.paperWidth = integerOr(text(kPaperWidthKey), defaults.paperWidth);
        // Texts such as "TRUE" or "1" read as false.
        settings.invoiceLandscape = text(kInvoiceLandscapeKey) == QLatin1String("true");
        settings.autoPrint = text(kAutoPrintKey) == QLatin1String("true");
        settings.printCopies = integerOr(text(kPrintCopiesKey), defaults.printCopies);
        return settings;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> SettingsStore::savePrinterSettings(PrinterSettings settings)
{
    auto writing = m_database.run([settings](Connection& connection) {
        // The six writes share one transaction, so a failure part-way leaves the earlier keys
        // unchanged.
        Transaction transaction(connection);
        writeSetting(connection, kPrinterUrlKey, settings.printerUrl);
        writeSetting(connection, kPrinterNameKey, settings.printerName);
        writeSetting(connection, kPaperWidthKey, QString::number(settings.paperWidth));
        writeSetting(connection, kInvoiceLandscapeKey, flagText(settings.invoiceLandscape));
        writeSetting(connection, kAutoPrintKey, flagText(settings.autoPrint));
        writeSetting(connection, kPrintCopiesKey, QString::number(settings.printCopies));
        transaction.commit();
    });
    co_await std::move(writing);
}

}  // namespace tessaly
