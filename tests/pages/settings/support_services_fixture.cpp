/*
 * Sets up SupportRun, which creates the fake central server only when onServer is true and stores
 * either its base URL or a loopback address on port 9 as the server URL, plus helpers that find
 * dialogs and widgets by object name.
 */
#include "support_services_fixture.h"

#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "support/file_bytes.h"

#include <QDialog>

namespace tessaly::testing {

SupportRun::SupportRun(const QString& role, bool onServer, FileSelector* files)
    : server(onServer ? std::make_unique<FakeCentralServer>() : nullptr), f(role, onServer, {}, files)
{
    SettingsStore settings(f.database);
    if (server) {
        server->trustInThisProcess();
        // The URL save is awaited so the setting is stored before any flow runs.
        awaitTask(settings.saveServerUrl(server->baseUrl().toString()));
    } else {
        awaitTask(settings.saveServerUrl(QStringLiteral("https://127.0.0.1:9")));
    }
}

void SupportRun::click(const QString& dialog, const QString& button)
{
    f.shownDialog(dialog)->findChild<QAbstractButton*>(button)->click();
}

QStringList SupportRun::labels(const QString& dialog, const QString& name) const
{
    QStringList texts;
    for (const QLabel* label : f.shownDialog(dialog)->findChildren<QLabel*>(name))
        texts << label->text();
    return texts;
}

QString SupportRun::imageFile(const QString& name, qint64 bytes)
{
    // Fills the file with the byte 'i' repeated, inside the images subfolder of the data folder.
    return writeFileBytes(f.folder.path() + QStringLiteral("/images/") + name, QByteArray(bytes, 'i'));
}

QList<Row> SupportRun::storedRequests()
{
    return f.rows(QStringLiteral("SELECT * FROM local_service_requests ORDER BY created_at DESC"));
}

}  // namespace tessaly::testing
