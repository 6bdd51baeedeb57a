#pragma once

#include "data/database/printer_settings.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace tessaly {

class LocalDatabase;

// The key-value settings of the installation, and the two groups of them that the database itself interprets:
// the central server's address and the printer set-up.
class SettingsStore {
public:
    explicit SettingsStore(LocalDatabase& database);

    // The stored text, or nullopt when the key is not set (an empty text is a set value).
    QCoro::Task<std::optional<QString>> setting(QString key);
    QCoro::Task<> saveSetting(QString key, QString value);
    // Writes every pair, in order, in one transaction: all change or none.
    QCoro::Task<> saveSettings(QList<std::pair<QString, QString>> values);
    // Nothing happens when the key is not set.
    QCoro::Task<> removeSetting(QString key);
    // Every setting whose key starts with the prefix, by key.
    QCoro::Task<QHash<QString, QString>> settingsWithPrefix(QString prefix);

    // The server base address to use now: the stored one normalised, or the default. A stored legacy default is
    // rewritten to the current default on the way. An invalid stored address fails as normalizeServerUrl does.
    QCoro::Task<QString> serverUrl();
    // Normalises first: an invalid address fails and writes nothing.
    QCoro::Task<> saveServerUrl(QString url);

    // Missing keys give the defaults; a width or copy count that is not a number gives 80 or 1; a flag is true
    // only for the exact text "true".
    QCoro::Task<PrinterSettings> printerSettings();
    // Writes all six keys in one transaction: all change or none.
    QCoro::Task<> savePrinterSettings(PrinterSettings settings);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
